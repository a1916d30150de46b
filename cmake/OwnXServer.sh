#!/usr/bin/env bash
# Usage: OwnXServer.sh <program> [arguments...]
#
# Runs one test program on a virtual X server of its own (Xvfb, one screen of
# 1280x1024 at 24 bits, or KT_SCREEN_SIZE such as 1600x1000x24) with a window
# manager, as on a painter's desktop, and stops both afterwards; the
# program's exit status is the script's.
# KT_WINDOW_MANAGER chooses the manager: openbox (the default), xfwm4, or
# none for a bare server. Every X11 test process gets its
# own server, so tests run side by side without their real keys, pointer,
# focus or selections meeting. The server picks a free display number itself
# (-displayfd), so parallel starts never race for one.
set -uo pipefail

if (($# == 0)); then
    echo "usage: $0 <program> [arguments...]" >&2
    exit 2
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/kt-xserver.XXXXXX") || exit 1
xpid=
stop_server() {
    if [[ -n "$xpid" ]]; then
        kill "$xpid" 2>/dev/null
        wait "$xpid" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap stop_server EXIT
trap 'exit 143' TERM INT

Xvfb -displayfd 3 -screen 0 "${KT_SCREEN_SIZE:-1280x1024x24}" -nolisten tcp -noreset \
    3>"$dir/display" 2>"$dir/server.log" &
xpid=$!

# The server writes its display number and a newline once it accepts clients.
for _ in $(seq 300); do
    if [[ $(wc -l <"$dir/display") -ge 1 ]]; then
        break
    fi
    if ! kill -0 "$xpid" 2>/dev/null; then
        break
    fi
    sleep 0.05
done
read -r display <"$dir/display" || display=
if [[ -z "$display" ]]; then
    echo "$0: the virtual X server did not start:" >&2
    cat "$dir/server.log" >&2
    exit 1
fi


wm=${KT_WINDOW_MANAGER:-openbox}
wmpid=
stop_all() {
    if [[ -n "$wmpid" ]]; then
        kill "$wmpid" 2>/dev/null
        wait "$wmpid" 2>/dev/null
    fi
    stop_server
}
case "$wm" in
none) ;;
openbox)
    # No session manager and no autostart: only the manager itself, with its
    # own settings but for the bindings it puts on Alt (Alt with a click or
    # drag moves and resizes windows, Alt+Space opens the window menu), which
    # go to the Super key, as painters set it: Alt with the pen is the
    # program's eyedropper.
    sed 's/"A-/"W-/g' /etc/xdg/openbox/rc.xml >"$dir/openbox.xml"
    DISPLAY=":$display" openbox --sm-disable --config-file "$dir/openbox.xml" \
        >"$dir/wm.log" 2>&1 &
    wmpid=$!
    ;;
xfwm4)
    # Its settings come from xfconfd over a session bus of its own.
    DISPLAY=":$display" dbus-run-session -- xfwm4 --compositor=off --sm-client-disable \
        >"$dir/wm.log" 2>&1 &
    wmpid=$!
    ;;
*)
    echo "$0: unknown window manager '$wm' (openbox, xfwm4 or none)" >&2
    exit 2
    ;;
esac
if [[ -n "$wmpid" ]]; then
    trap stop_all EXIT
    # A manager announces itself on the root window (_NET_SUPPORTING_WM_CHECK)
    # and publishes the work area once it manages the screen; the test starts
    # after both are there.
    ready=
    for _ in $(seq 300); do
        props=$(DISPLAY=":$display" xprop -root _NET_SUPPORTING_WM_CHECK _NET_WORKAREA 2>/dev/null)
        if [[ "$props" == *"window id"* && "$props" == *"_NET_WORKAREA(CARDINAL) = "* ]]; then
            ready=1
            break
        fi
        if ! kill -0 "$wmpid" 2>/dev/null; then
            break
        fi
        sleep 0.05
    done
    if [[ -z "$ready" ]]; then
        echo "$0: the window manager $wm did not start:" >&2
        cat "$dir/wm.log" >&2
        exit 1
    fi
fi

DISPLAY=":$display" "$@"
