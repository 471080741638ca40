#!/bin/sh
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
# The fuzzers need clang and its libFuzzer; the tests below run each for up to a minute.
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DBRAMBLE_SANITIZE=ON -DBRAMBLE_FUZZ=ON -DBRAMBLE_TESTS=OFF
cmake --build build/fuzz -j "$(nproc)" --target data_fuzz content_fuzz save_fuzz input_fuzz
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DBRAMBLE_SANITIZE=ON -DBRAMBLE_WERROR=ON -DBRAMBLE_BENCH=ON -DBRAMBLE_FUZZERS="$PWD/build/fuzz/fuzz"
cmake --build build/test -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
cd build/test && ctest -j "$(nproc)" --output-on-failure
