#!/bin/sh
# Runs a fuzzer for a while from seeds made of the sample game's files.
#   fuzz/run-fuzz.sh FUZZER BRAMBLE_TOOL WORK_DIR SECONDS
# The fuzzer's name says what it reads: data_fuzz the main data and localization files,
# content_fuzz GUI and level records over the packed sample's tables.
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
*)
  # The first byte picks the target: 0 the main data file, 1 the localization file.
  { printf '\000'; cat "$work/game/Content/Data.gdx"; } > "$work/corpus/data"
  { printf '\001'; cat "$work/game/Content/Localization.gdx"; } > "$work/corpus/localization"
  ;;
esac
cd "$work"
export BRAMBLE_FUZZ_GAME="$work/game"
# Leak checks after every input would cost more than the fuzzing; the unit tests check leaks.
# An input that takes longer than the timeout is a hang, and fails the run.
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=20 -malloc_limit_mb=256 -rss_limit_mb=1024 \
  -print_final_stats=1 -detect_leaks=0 corpus > fuzz.log 2>&1 || status=$?
tail -n 30 fuzz.log
exit $status
