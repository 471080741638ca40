#!/bin/sh
# Runs the sample game headless twice with the same input and seed and checks that the screenshots
# and the variable dumps are identical, and that the game's script ran.
#   scripts/check-replay.sh BRAMBLE_TOOL WORK_DIR
set -e
tool=$1
work=$2
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work"
mkdir -p "$work"
"$tool" pack "$root/samples/demo" "$work/demo" > /dev/null
printf '10 key down 0x20\n12 key up 0x20\n20 mouse move 100 100\n' > "$work/input.txt"
for run in 1 2; do
  "$tool" run --headless --frames 40 --seed 7 --input "$work/input.txt" --user-dir "$work/user$run" \
    --screenshot "40:$work/shot$run.png" --dump-vars "$work/vars$run.json" "$work/demo"
done
cmp "$work/shot1.png" "$work/shot2.png"
cmp "$work/vars1.json" "$work/vars2.json"
grep -q '"\$score"' "$work/vars1.json"
grep -A1 '"\$timeLeft"' "$work/vars1.json" | grep -q '"120"'
echo "replay identical"
