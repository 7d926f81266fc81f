#!/usr/bin/env bash
# Starts and stops the real parts the device tests run against: an X display
# (Xvfb) and a JACK server with a dummy clock. Sourced by scripts/test.

tamberlo_start_test_servers()
{
    local logs="$1"
    mkdir -p "$logs"

    # -displayfd lets Xvfb choose a free display; -noreset keeps the atoms the
    # window-close test interns alive between clients.
    local fdfile="$logs/xvfb.display"
    rm -f "$fdfile"
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1920x1080x24 3>"$fdfile" >"$logs/xvfb.log" 2>&1 &
    TAMBERLO_XVFB_PID=$!
    for _ in $(seq 1 100); do
        [ -s "$fdfile" ] && break
        sleep 0.1
    done
    if [ ! -s "$fdfile" ]; then
        echo "Xvfb did not start; see $logs/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$fdfile")"

    # JACK keeps at most eight server names in its shared registry, and a
    # server that was killed hard leaves its entry behind; an entry is only
    # taken back by a new server of the same name. So the names come from a
    # fixed set of eight: the first one no live server answers to is used.
    export JACK_NO_START_SERVER=1

    # Without realtime scheduling a busy machine runs the server's cycle and
    # its clients' callbacks late: the server reports process errors, holds
    # back the graph changes of new clients and connections, and the device
    # tests see no blocks. So it runs realtime (its clients' threads follow)
    # wherever this user may, and without where not.
    local realtime=(--no-realtime) mode="not realtime"
    if chrt --fifo 10 true 2>/dev/null; then
        realtime=(--realtime --realtime-priority 10)
        mode="realtime"
    fi
    local started=""
    for slot in 0 1 2 3 4 5 6 7; do
        export JACK_DEFAULT_SERVER="tamberlo-test-$slot"
        jack_lsp >/dev/null 2>&1 && continue
        jackd "${realtime[@]}" -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$logs/jackd.log" 2>&1 &
        TAMBERLO_JACKD_PID=$!
        for _ in $(seq 1 100); do
            jack_lsp >/dev/null 2>&1 && break
            kill -0 "$TAMBERLO_JACKD_PID" 2>/dev/null || break
            sleep 0.1
        done
        if jack_lsp >/dev/null 2>&1; then
            started=yes
            break
        fi
        kill "$TAMBERLO_JACKD_PID" 2>/dev/null || true
        wait "$TAMBERLO_JACKD_PID" 2>/dev/null || true
        TAMBERLO_JACKD_PID=""
    done
    if [ -z "$started" ]; then
        echo "jackd did not start; see $logs/jackd.log" >&2
        return 1
    fi
    echo "Test servers: DISPLAY=$DISPLAY JACK_DEFAULT_SERVER=$JACK_DEFAULT_SERVER ($mode)"
}

tamberlo_stop_test_servers()
{
    for pid in ${TAMBERLO_JACKD_PID:-} ${TAMBERLO_XVFB_PID:-}; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in ${TAMBERLO_JACKD_PID:-} ${TAMBERLO_XVFB_PID:-}; do
        wait "$pid" 2>/dev/null || true
    done
    TAMBERLO_JACKD_PID=""
    TAMBERLO_XVFB_PID=""
}
