#!/bin/sh
# Runs a test program on an X display of its own (Xvfb, WIDTHxHEIGHT) under the openbox window
# manager, so that windows get real frames and title bars: with-window-manager.sh 1366x768 PROGRAM...
set -eu
size=$1
shift
for tool in Xvfb openbox xprop; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is needed (Debian packages xvfb, openbox and x11-utils)" >&2
        exit 1
    fi
done
work=$(mktemp -d)
xvfb=
wm=
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
# Waits up to ten seconds until the command given succeeds, while the process `pid` runs; else
# shows its log and fails: wait_until NAME PID LOG COMMAND...
wait_until() {
    local name=$1 pid=$2 log=$3 tries=0
    shift 3
    until "$@"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "$name did not start:" >&2
            cat "$log" >&2
            exit 1
        fi
        sleep 0.1
    done
}
# Xvfb picks a free display and writes its number when it is ready for clients.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_until Xvfb "$xvfb" "$work/xvfb.log" test -s "$work/display"
DISPLAY=:$(cat "$work/display")
export DISPLAY
# openbox keeps its settings and session files in the run's own folder.
HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
# The window manager is running once it has named its window on the root window.
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until openbox "$wm" "$work/openbox.log" wm_running
QT_QPA_PLATFORM=xcb "$@"
