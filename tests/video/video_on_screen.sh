#!/usr/bin/env bash
# Plays a test-pattern video in the slideshow of the program itself, under Xvfb (x11) or
# under a headless weston with its GL renderer (wayland), as a user would start it
# ("kestrune video.mp4"), waits until the player says the video's first frame is on the
# screen, takes a screenshot with the window system's own tool and checks that the screen
# shows the pattern: not uniform, and mostly of its saturated colours (the main window is
# grey, an undrawn video black).
#   video_on_screen.sh PROGRAM x11|wayland
# With --test first, runs the test program given under the same display server instead
# (tests that need a display with OpenGL):
#   video_on_screen.sh --test TEST-PROGRAM x11|wayland
# Needs xvfb, weston, qt6-wayland, Mesa's software GL, ffmpeg and ImageMagick
# (scripts/deps.sh --test). Runs as any user, without a display of its own.
set -euo pipefail
mode=shot
if [ "$1" = --test ]; then mode=test; shift; fi
program=$(realpath "$1")
platform=$2
# Generous: the program under sanitizers on a loaded two-core machine.
patience=${VIDEO_TEST_PATIENCE:-180}

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "${keep:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Nothing of the user's: settings, caches and the runtime folder are the test's own.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_CACHE_HOME=$work/home/cache
export XDG_STATE_HOME=$work/home/state XDG_DATA_HOME=$work/home/data XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$work/media" "$work/shots"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
# A desktop session names its message bus; without one, libdbus (which the sound output
# libmpv tries last, SDL's, asks for) starts a bus of its own by forking a helper, and a
# fork of a busy multi-threaded program can hang its child before the helper runs, and
# with it the player's core: the video never starts. A bus that is not there fails at once.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
export LIBGL_ALWAYS_SOFTWARE=1
# Mesa's and the display libraries' caches live to the end of a process; LeakSanitizer
# would name them (CTest says the same).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

# Waits until the command succeeds, at most patience seconds; false on timeout.
wait_for() {
  local deadline=$((SECONDS + patience))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

case "$platform" in
  x11)
    # A display number of its own: Xvfb takes its lock file atomically or ends, and the
    # next number is tried (copies of this test may run side by side).
    number=$((200 + $$ % 500))
    for _ in $(seq 1 50); do
      Xvfb ":$number" -screen 0 1280x720x24 -nolisten tcp >"$work/server.log" 2>&1 &
      server=$!
      server_up() { [ -S "/tmp/.X11-unix/X$number" ] && kill -0 "$server" 2>/dev/null && [ "$(cat "/tmp/.X$number-lock" 2>/dev/null | tr -d ' ')" = "$server" ]; }
      server_gone() { ! kill -0 "$server" 2>/dev/null; }
      wait_for eval 'server_up || server_gone'
      if server_up; then break; fi
      wait "$server" 2>/dev/null || true
      number=$((number + 1))
    done
    server_up || { echo "Xvfb did not start"; cat "$work/server.log"; exit 1; }
    pids+=($server)
    export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
    shoot() { import -window root -display "$DISPLAY" "$work/shots/shot.png"; }
    ;;
  wayland)
    weston --backend=headless-backend.so --use-gl --debug --socket=kestrune-video-test \
      --width=1280 --height=720 --idle-time=0 >"$work/server.log" 2>&1 &
    pids+=($!)
    wait_for test -S "$XDG_RUNTIME_DIR/kestrune-video-test" || { echo "weston did not start"; cat "$work/server.log"; exit 1; }
    export WAYLAND_DISPLAY=kestrune-video-test QT_QPA_PLATFORM=wayland
    shoot() {
      rm -f "$work/shots"/*.png
      (cd "$work/shots" && weston-screenshooter) && mv "$work/shots"/wayland-screenshot-*.png "$work/shots/shot.png"
    }
    ;;
  *) echo "platform: x11 or wayland"; exit 2 ;;
esac

if [ $mode = test ]; then
  # Its own time limits bound it; CTest's bounds the whole.
  "$program"
  exit $?
fi

# Long enough that it still plays when the shot is taken; sound too, as camera videos have.
ffmpeg -loglevel error -y -f lavfi -i "testsrc=duration=600:size=640x360:rate=10" \
  -f lavfi -i "sine=frequency=440:duration=600" -c:v mpeg4 -q:v 5 -c:a aac -shortest \
  "$work/media/pattern.mp4"

QT_LOGGING_RULES="kestrune.player.info=true" "$program" "$work/media/pattern.mp4" >"$work/program.log" 2>&1 &
pids+=($!)
program_pid=$!
frame_shown() {
  kill -0 "$program_pid" 2>/dev/null || { echo "the program ended"; cat "$work/program.log"; exit 1; }
  grep -q "first frame shown" "$work/program.log"
}
if ! wait_for frame_shown; then
  echo "no first frame within ${patience} s"
  cat "$work/program.log"
  # Where the program waits, for whoever reads the log.
  if command -v gdb >/dev/null; then
    timeout 120 gdb -p "$program_pid" -batch -ex "thread apply all bt 25" 2>/dev/null | grep -E "^Thread|^#" || true
  fi
  exit 1
fi

shoot
deviation=$(convert "$work/shots/shot.png" -colorspace Gray -format "%[fx:standard_deviation]" info:)
saturation=$(convert "$work/shots/shot.png" -colorspace HSL -channel G -separate -format "%[fx:mean]" info:)
echo "$platform: standard deviation $deviation, mean saturation $saturation"
# A black or grey screen has a saturation near 0; the pattern's bars near 1.
if awk -v d="$deviation" -v s="$saturation" 'BEGIN { exit !(d > 0.1 && s > 0.3) }'; then
  echo "the video's frame is on the screen"
else
  cp "$work/shots/shot.png" "${TMPDIR:-/tmp}/kestrune-video-$platform.png" 2>/dev/null || true
  echo "the screen does not show the video (shot kept as ${TMPDIR:-/tmp}/kestrune-video-$platform.png)"
  exit 1
fi
