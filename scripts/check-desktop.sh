#!/bin/sh
# The windowed programs as a new player meets them. With no display, `bramble run` and the game
# executable say so and end at once instead of running unseen. On SDL's invisible drivers: an account
# whose ~/.local/share does not exist yet, no sound device, and an end by SIGTERM or SIGINT while
# the game runs. The per-user folder and its log must be made, the missing sound said (standard
# error and log), and each signal must end the game cleanly and soon, also a headless run.
#   scripts/check-desktop.sh BRAMBLE_TOOL GAME_EXECUTABLE WORK_DIR
set -e
tool=$1
engine=$2
work=$3
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work"
mkdir -p "$work/game" "$work/home"
"$tool" pack "$root/samples/demo" "$work/game" > /dev/null
cp "$engine" "$work/game/BrambleEngine"

fail() {
  echo "FAIL: $1"
  [ -f "$work/err.txt" ] && cat "$work/err.txt"
  exit 1
}

# expect TEXT COMMAND...: the command fails (not by the time limit) and says TEXT.
expect() {
  text=$1
  shift
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME="$work/home" timeout 30 "$@" \
    > "$work/err.txt" 2>&1 || status=$?
  if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then fail "$* ended with $status"; fi
  grep -q -e "$text" "$work/err.txt" || fail "$* did not say \"$text\""
}


# play SIGNAL LINE COMMAND...: starts the game on a fresh home, waits for its log to hold LINE, sends
# the signal and expects the game to end by itself with code 0 within the time limit.
play() {
  signal=$1
  line=$2
  shift 2
  rm -rf "$work/home/.local" "$work/user"
  env -u XDG_DATA_HOME HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=none-here \
    "$@" > /dev/null 2> "$work/err.txt" &
  pid=$!
  waited=0
  log=""
  while [ $waited -lt 600 ]; do
    log=$(find "$work/home" "$work/user" -name Console.txt 2>/dev/null | head -n 1)
    if [ -n "$log" ] && grep -q "$line" "$log"; then break; fi
    kill -0 $pid 2>/dev/null || fail "$* ended before it was signalled"
    sleep 0.1
    waited=$((waited + 1))
  done
  [ -n "$log" ] || { kill -KILL $pid; fail "$* wrote no Console.txt"; }
  grep -q "$line" "$log" || { kill -KILL $pid; fail "no \"$line\" in $log"; }
  kill "-$signal" $pid
  waited=0
  while kill -0 $pid 2>/dev/null && [ $waited -lt 200 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 $pid 2>/dev/null; then
    kill -KILL $pid
    fail "$* still ran 20 s after SIG$signal"
  fi
  status=0
  wait $pid || status=$?
  [ $status -eq 0 ] || fail "$* ended with $status after SIG$signal"
}

expect "no display.*use --headless" "$tool" run "$work/game"
expect "no display" "$work/game/BrambleEngine"
nosound="Failed to initialize sound"
play TERM "$nosound" "$tool" run "$work/game"
grep -q "$nosound" "$work/err.txt" || fail "the missing sound was not said on standard error"
play INT "$nosound" "$work/game/BrambleEngine"
grep -q "$nosound" "$work/err.txt" || fail "the missing sound was not said on standard error"
play TERM "Init sound successfully" "$tool" run --headless --user-dir "$work/user" "$work/game"
echo "ok"
