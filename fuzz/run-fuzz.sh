#!/bin/sh
# Runs a fuzzer for a while from seeds made of the sample game's packed files.
#   fuzz/run-fuzz.sh FUZZER BRAMBLE_TOOL WORK_DIR SECONDS
set -e
fuzzer=$1
tool=$2
work=$3
seconds=$4
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work"
mkdir -p "$work/corpus" "$work/game"
"$tool" pack "$root/samples/demo" "$work/game" --layout packed > /dev/null
# The first byte picks the target: 0 the main data file, 1 the localization file.
{ printf '\000'; cat "$work/game/Content/Data.gdx"; } > "$work/corpus/data"
{ printf '\001'; cat "$work/game/Content/Localization.gdx"; } > "$work/corpus/localization"
cd "$work"
# Leak checks after every input would cost more than the fuzzing; the unit tests check leaks.
status=0
"$fuzzer" -max_total_time="$seconds" -malloc_limit_mb=256 -rss_limit_mb=1024 -print_final_stats=1 \
  -detect_leaks=0 corpus > fuzz.log 2>&1 || status=$?
tail -n 30 fuzz.log
exit $status
