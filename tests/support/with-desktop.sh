#!/usr/bin/env bash
# with-desktop.sh COMMAND [ARG...]
#
# Runs COMMAND on a private desktop of its own and returns COMMAND's exit status:
#   - an Xvfb display on a free display number (Xvfb picks it itself through -displayfd, so
#     parallel runs never collide), never listening on TCP;
#   - the openbox window manager on it (started and ready before COMMAND runs), so that
#     stacking, focus, "keep above", hiding and close requests behave as on a desktop;
#   - a private D-Bus session bus (dbus-run-session), so nothing reaches the user's session;
#   - fresh HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR (0700)
#     under one temporary folder, so the user's files and settings are never read or touched.
# Everything it started is stopped and the temporary folder removed when COMMAND ends, fails,
# or when the script itself is interrupted or terminated (a CTest time-out).
#
# Inside COMMAND:
#   DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME, XDG_*   as above
#   WITH_DESKTOP_TMP   the temporary folder (removed afterwards; a test may put files there)
#   WITH_DESKTOP_WM    the window manager's PID ("" when none was started)
#
# Settings (environment of the caller):
#   WITH_DESKTOP_SCREEN    screen WIDTHxHEIGHTxDEPTH, default 1920x1080x24
#   WITH_DESKTOP_NO_WM=1   no window manager (a bare X server)
#   WITH_DESKTOP_KEEP=1    keep the temporary folder (its path is printed to stderr)
#
# Needs the Debian packages xvfb, openbox, dbus (dbus-run-session), x11-utils (xprop) and
# util-linux (setsid);
# scripts/setup-debian.sh --test installs them. CTest runs the GUI tests (label "gui") through
# this script; it is also handy by hand: tests/support/with-desktop.sh build/default/host/velmora
set -uo pipefail

die() {
  echo "with-desktop: $*" >&2
  exit 125
}

# ---- second stage: inside the private D-Bus session ------------------------------------------
if [[ "${1:-}" == "--inside-session" ]]; then
  shift
  wm_pid=""
  cmd_pid=""
  stop_inner() {
    [[ -n "$cmd_pid" ]] && kill -TERM "$cmd_pid" 2>/dev/null
    [[ -n "$wm_pid" ]] && kill -TERM "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  }
  trap 'stop_inner; exit 143' TERM INT HUP

  if [[ "${WITH_DESKTOP_NO_WM:-0}" != "1" ]]; then
    command -v openbox >/dev/null || die "openbox is not installed"
    openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >"$WITH_DESKTOP_TMP/openbox.log" 2>&1 &
    wm_pid=$!
    # The window manager is ready once it has claimed the screen (EWMH supporting window).
    for _ in $(seq 1 100); do
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
      kill -0 "$wm_pid" 2>/dev/null || { cat "$WITH_DESKTOP_TMP/openbox.log" >&2; die "openbox did not start"; }
      sleep 0.05
    done
  fi
  export WITH_DESKTOP_WM="$wm_pid"

  "$@" &
  cmd_pid=$!
  wait "$cmd_pid"
  status=$?
  cmd_pid=""
  stop_inner
  exit "$status"
fi

# ---- first stage: the X server and the folders ----------------------------------------------
(($# > 0)) || die "usage: with-desktop.sh COMMAND [ARG...]"
command -v Xvfb >/dev/null || die "Xvfb is not installed"
command -v dbus-run-session >/dev/null || die "dbus-run-session is not installed"
command -v xprop >/dev/null || die "xprop (x11-utils) is not installed"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/with-desktop.XXXXXX") || die "cannot make a temporary folder"
xvfb_pid=""
session_pid=""
cleanup() {
  # The session runs in a process group of its own: stopping the group stops the command,
  # the window manager and the bus with everything they started, even if one of them hangs.
  if [[ -n "$session_pid" ]] && kill -TERM -- "-$session_pid" 2>/dev/null; then
    for _ in $(seq 1 40); do
      kill -0 -- "-$session_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL -- "-$session_pid" 2>/dev/null
    wait "$session_pid" 2>/dev/null
  fi
  [[ -n "$xvfb_pid" ]] && kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [[ "${WITH_DESKTOP_KEEP:-0}" == "1" ]]; then
    echo "with-desktop: kept $tmp" >&2
  else
    rm -rf "$tmp"
  fi
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

mkdir -p "$tmp/home" "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/runtime"
chmod 700 "$tmp/runtime"

# Xvfb writes the display number it took to the given descriptor once it accepts clients.
Xvfb -displayfd 9 -screen 0 "${WITH_DESKTOP_SCREEN:-1920x1080x24}" -nolisten tcp -noreset \
  9>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 1 200); do
  display=$(head -n1 "$tmp/display" 2>/dev/null)
  [[ -n "$display" ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$tmp/xvfb.log" >&2; die "Xvfb did not start"; }
  sleep 0.05
done
[[ -n "$display" ]] || die "Xvfb reported no display"

export DISPLAY=":$display"
export HOME="$tmp/home"
export XDG_CONFIG_HOME="$tmp/config"
export XDG_DATA_HOME="$tmp/data"
export XDG_CACHE_HOME="$tmp/cache"
export XDG_RUNTIME_DIR="$tmp/runtime"
export WITH_DESKTOP_TMP="$tmp"
# No accessibility bus: there is none on this private session, and GTK would warn about it.
export NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XAUTHORITY

# A background job of a script is no process group leader, so setsid runs in place and the
# job's PID names the new group.
setsid dbus-run-session -- "$0" --inside-session "$@" &
session_pid=$!
wait "$session_pid"
status=$?
session_pid=""
exit "$status"
