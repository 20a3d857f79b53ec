#!/bin/bash
# Start-up figures of the manager under X (Xvfb at 1366 x 768, started here when there is no
# display), on a private session bus: the time from exec to the first painted frame of the main
# window (and to the window shown), and the resident memory of the whole process tree (the
# manager and the capture program it starts) one second after the window is shown. Once with no
# device, once with the three keyboards, the mouse, the pad and the headset emulated (and, when
# asked, with one keyboard). Each figure is the median of RUNS runs; each run ends the manager with
# SIGTERM.
# Usage: startup.sh [path to zorv-wired-manager] [runs] [sets among none, keyboard, six; "none six"]
set -u
manager=$(realpath "${1:-$(dirname "$0")/../../build/bin/zorv-wired-manager}")
runs=${2:-10}
sets=${3:-none six}
emulator=$(dirname "$manager")/zorv-emulator
[ -x "$manager" ] || { echo "no manager at $manager" >&2; exit 2; }
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1366x768x24" "$0" "$manager" "$runs" "$sets"
fi
case " $sets " in *" six "* | *" keyboard "*) [ -x "$emulator" ] || { echo "no emulator at $emulator" >&2; exit 2; } ;; esac

work=$(mktemp -d /tmp/zorv-bench-startup-XXXXXX)
bus_pid=
emulators=()
stop_emulators() {
    for p in "${emulators[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
    emulators=()
}
cleanup() {
    stop_emulators
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

read -r bus_address bus_pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -sd' ')
[ -n "$bus_address" ] || { echo "no dbus-daemon" >&2; exit 2; }

mkdir -p "$work/runtime" "$work/hid" && chmod 700 "$work/runtime"
export DBUS_SESSION_BUS_ADDRESS=$bus_address XDG_RUNTIME_DIR=$work/runtime ZORV_HID_EMULATOR_DIR=$work/hid \
    XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config ZORV_DEBUG=1

# The three keyboards, the mouse on its cable, the headset and the pad.
six_products=(0x5062 0x5085 0x5086 0x6001 0x1630 0x6110)
plug() {
    for product in "$@"; do
        "$emulator" run --product "$product" --name "dev-$product" >/dev/null 2>&1 &
        emulators+=($!)
    done
    for product in "$@"; do
        for _ in $(seq 100); do [ -S "$work/hid/dev-$product.sock" ] && break; sleep 0.05; done
    done
}

# Resident kB of the manager and of every process it started: its descendants, and the capture
# program, which it starts detached (found by its name and this run's own environment).
tree_rss() {
    local pids=$1 next=$1 total=0 p
    while [ -n "$next" ]; do
        next=$(for p in $next; do ps -o pid= --ppid "$p"; done)
        pids="$pids $next"
    done
    for p in /proc/[0-9]*; do
        p=${p#/proc/}
        case " $pids " in *" $p "*) continue ;; esac
        [ "$(cat "/proc/$p/comm" 2>/dev/null)" = VavozAzazoz ] &&
            grep -qz "^ZORV_HID_EMULATOR_DIR=$work/hid$" "/proc/$p/environ" 2>/dev/null && pids="$pids $p"
    done
    for p in $pids; do total=$((total + $(awk '/^VmRSS:/ {print $2}' "/proc/$p/status" 2>/dev/null || echo 0))); done
    echo "$total"
}
median() { sort -n | awk '{v[NR] = $1} END {if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

now_ns() { date +%s%N; }
# ZORV_BENCH_BY_MAPPING=1 (for builds that do not say when they painted): the time the window is
# mapped and viewable stands for the first painted frame.
by_mapping=${ZORV_BENCH_BY_MAPPING:-0}
status=0
for set in $sets; do
    [ "$set" = six ] && plug "${six_products[@]}"
    [ "$set" = keyboard ] && plug 0x5062
    : >"$work/painted" >"$work/shown" >"$work/rss"
    for run in $(seq 1 "$runs"); do
        rm -rf "$work/data" "$work/config"
        log=$work/run-$set-$run.log
: >"$log"
        start=$(now_ns)
        "$manager" 2>"$log" >/dev/null &
        pid=$!
        shown= painted=
        while kill -0 "$pid" 2>/dev/null; do
            [ -z "$shown" ] && grep -q "main window: shown" "$log" && shown=$(now_ns)
            [ "$by_mapping" = 0 ] && [ -z "$painted" ] && grep -q "main window: first frame painted" "$log" &&
                painted=$(now_ns)
            [ "$by_mapping" = 1 ] && [ -n "$shown" ] && [ -z "$painted" ] &&
                xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && painted=$(now_ns)
            [ -n "$shown" ] && [ -n "$painted" ] && break
            [ $(($(now_ns) - start)) -gt 20000000000 ] && break
            sleep 0.002
        done
        if [ -z "$shown" ] || [ -z "$painted" ]; then
            echo "$set run $run: the window was never shown and painted" >&2; tail -20 "$log" >&2; status=1
            kill -TERM "$pid" 2>/dev/null; wait "$pid"; continue
        fi
        sleep 1
        rss=$(tree_rss "$pid")
        kill -TERM "$pid"
        wait "$pid"
        code=$?
        printf '%s run %d: painted after %d ms (shown %d ms), tree VmRSS %d kB one second later, exit code %d\n' \
            "$set" "$run" $(((painted - start) / 1000000)) $(((shown - start) / 1000000)) "$rss" "$code"
        echo $(((painted - start) / 1000000)) >>"$work/painted"
        echo $(((shown - start) / 1000000)) >>"$work/shown"
        echo "$rss" >>"$work/rss"
        [ "$code" -eq 0 ] || status=1
    done
    what="first frame painted"
    [ "$by_mapping" = 1 ] && what="window mapped"
    printf 'devices %s: median of %d: %s %s ms, shown %s ms, tree VmRSS %s kB\n' "$set" "$runs" "$what" \
        "$(median <"$work/painted")" "$(median <"$work/shown")" "$(median <"$work/rss")"
    stop_emulators
done
exit $status
