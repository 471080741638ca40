#!/bin/sh
# Runs a fuzzer for a while from seeds made of the sample game's files.
#   fuzz/run-fuzz.sh FUZZER BRAMBLE_TOOL WORK_DIR SECONDS
# The fuzzer's name says what it reads: data_fuzz the main data and localization files,
# content_fuzz GUI and level records over the packed sample's tables, save_fuzz save and profile
# files, input_fuzz the scripts of `bramble run --input`.
set -e
fuzzer=$1
tool=$2
work=$3
seconds=$4
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work"
mkdir -p "$work/corpus" "$work/game" "$work/dev"
"$tool" pack "$root/samples/demo" "$work/game" --layout packed > /dev/null
case "$(basename "$fuzzer")" in
content_fuzz*)
  # The first byte picks the record: 0 a GUI, 1 a level.
  "$tool" pack "$root/samples/demo" "$work/dev" --layout dev > /dev/null
  for f in "$work"/dev/Content/Data/Gui/*; do
    { printf '\000'; cat "$f"; } > "$work/corpus/gui-$(basename "$f")"
  done
  for f in "$work"/dev/Content/Data/Levels/*; do
    { printf '\001'; cat "$f"; } > "$work/corpus/level-$(basename "$f")"
  done
  ;;
save_fuzz*)
  # The first byte picks the reader; the seeds are a variable file and a main save record.
  printf '\002\006\132\014\034\020\015\032\002\116\115\000\000\000\000' > "$work/corpus/variable"
  printf '\000\026\000\000\000\006\132\014\034\020\015\032\002\116\115\000\000\000\000' \
    > "$work/corpus/main"
  ;;
input_fuzz*)
  printf '0 seed 7\n0 screen 800 600\n10 key down 0x20 0x20\n12 key up 0x20\n12 text H\\u00e9!\n' \
    > "$work/corpus/keys"
  printf '20 mouse move 100 100\n21 mouse down 0 100 100\n22 mouse up 1 5 5\n30 wheel -1\n' \
    > "$work/corpus/mouse"
  printf '40 joy move 65535 0\n41 joy down 3\n42 joy up 1\n43 clock 200400\n50 minimise\n60 close\n' \
    > "$work/corpus/other"
  ;;
*)
  # The first byte picks the target: 0 the main data file, 1 the localization file.
  { printf '\000'; cat "$work/game/Content/Data.gdx"; } > "$work/corpus/data"
  { printf '\001'; cat "$work/game/Content/Localization.gdx"; } > "$work/corpus/localization"
  ;;
esac
# Inputs that once found a fault run again first, every time.
kind=$(basename "$fuzzer" | sed 's/_fuzz.*//')
if [ -d "$root/fuzz/regressions/$kind" ]; then
  cp "$root/fuzz/regressions/$kind"/* "$work/corpus/"
fi
cd "$work"
export BRAMBLE_FUZZ_GAME="$work/game"
# A smaller quarantine for freed memory keeps each run's allocations in pages already mapped, which
# more than doubles the runs per second; use after free is still caught within that window.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16"
# Leak checks after every input would cost more than the fuzzing; the unit tests check leaks.
# An input that takes longer than the timeout is a hang, and fails the run.
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=20 -malloc_limit_mb=256 -rss_limit_mb=1024 \
  -print_final_stats=1 -detect_leaks=0 corpus > fuzz.log 2>&1 || status=$?
tail -n 30 fuzz.log
exit $status
