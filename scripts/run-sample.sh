#!/bin/sh
# Packs the sample game and runs it: in a window when there is a display, otherwise headless for
# 300 frames with a screenshot of the last one.
#   scripts/run-sample.sh BRAMBLE_TOOL OUT_DIR [--headless]
set -e
tool=$1
out=$2
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$out/demo"
"$tool" pack "$root/samples/demo" "$out/demo"
if [ "$3" != "--headless" ] && { [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; }; then
  exec "$tool" run "$out/demo"
fi
echo "No display: running the sample headless; the last frame goes to $out/demo.png"
exec "$tool" run --headless --frames 300 --screenshot "300:$out/demo.png" --user-dir "$out/demo-user" "$out/demo"
