#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sourced by scripts/dev.sh: the runner of a test run's legs, the jobs made beside them, and the
# table and failures printed at the end.

# Legs of a test run, each named as it starts and timed as it ends, and a table of them at the end.
# A failed leg fails the run, after the legs that follow it have had their turn.
leg_rows=()
legs_failed=0
leg() {
    local name=$1 started=$SECONDS status
    shift
    echo "==> $name: started at $(date -u +%H:%M:%S) UTC"
    set +e
    (set -e && "$@")
    status=$?
    set -e
    leg_ended "$name" "$status" "$started"
}

leg_ended() {
    local name=$1 status=$2 started=$3 ended=${4:-$SECONDS} minutes result=passed
    ((status == 0)) || result=FAILED legs_failed=1
    minutes=$(awk -v s=$((ended - started)) 'BEGIN { printf "%.1f", s / 60 }')
    echo "==> $name: $result after $minutes min"
    leg_rows+=("$(printf '%-28s %-7s %6s' "$name" "$result" "$minutes")")
}

# A leg that runs beside the ones that follow it, its output kept apart and printed once they are
# done, so that each reads as it ran.
beside_names=() beside_logs=() beside_pids=() beside_starts=()
leg_beside() {
    local name=$1 log=$2
    shift 2
    mkdir -p "$(dirname "$log")"
    # It is timed to its own end, which may come before the others'.
    (
        "$@" </dev/null >"$log" 2>&1 && status=0 || status=$?
        echo "$SECONDS" >"$log.ended"
        exit "$status"
    ) &
    beside_names+=("$name") beside_logs+=("$log") beside_pids+=($!) beside_starts+=("$SECONDS")
    echo "==> $name: started at $(date -u +%H:%M:%S) UTC, beside the legs that follow; its" \
        "output follows theirs"
}

legs_beside_ended() {
    local i status
    for i in "${!beside_pids[@]}"; do
        status=0
        wait "${beside_pids[$i]}" || status=$?
        echo
        cat "${beside_logs[$i]}"
        leg_ended "${beside_names[$i]}" "$status" "${beside_starts[$i]}" \
            "$(cat "${beside_logs[$i]}.ended" 2>/dev/null || echo "$SECONDS")"
    done
    beside_names=() beside_logs=() beside_pids=() beside_starts=()
}

leg_table() {
    printf '%-28s %-7s %6s\n' leg result minutes
    printf '%s\n' "${leg_rows[@]}"
}

# What a first run on a machine makes once and caches for a later leg is begun at once, beside
# the legs and at the lowest priority, so that it takes the time they spend waiting (for a window,
# a screen reader, qemu's one thread) rather than a leg's of its own: Qt for Windows, and the fresh
# systems of the foreign architectures that their packages are installed on. The leg that needs
# one waits for it to be made; where making it failed, the leg makes it again and shows why.
declare -A preparing_pids=()
prepare_beside() {
    local what=$1 name=$2 log=build/preparing-$2.log
    shift 2
    mkdir -p build
    echo "==> $what: made beside the legs, at the lowest priority (its output: $log)"
    nice -n 19 "$@" </dev/null >"$log" 2>&1 &
    preparing_pids[$name]=$!
}

# Once a leg waits for it, what is made beside goes on at the ordinary priority: on a machine
# whose cores the other legs keep busy, it would otherwise hardly run while the leg waits.
hurry() {
    local pids=("${preparing_pids[$1]:-}") i children child=()
    [ -n "${pids[0]}" ] || return 0
    for ((i = 0; i < ${#pids[@]}; i++)); do
        for children in /proc/"${pids[i]}"/task/*/children; do
            child=()
            read -r -a child 2>/dev/null <"$children" || true
            pids+=("${child[@]}")
        done
    done
    "${as_root[@]}" renice -n 0 -p "${pids[@]}" >/dev/null 2>&1 || true
}

# Nothing begun beside outlives the run, though a leg that failed never asked for it.
prepared() {
    local pid
    for pid in "${preparing_pids[@]}"; do wait "$pid" || true; done
    preparing_pids=()
}

# A run's output is long, and a reader of its last lines (CI's, or a contributor's scrollback)
# should still see which tests failed and why: each failed test's last lines, less QtTest's lines
# for passed cases and its messages, are kept beside its build and printed under the table of legs.
note_failed_tests() {
    local results=$1/Testing/Temporary name
    [ -f "$results/LastTestsFailed.log" ] || return 0
    while IFS=: read -r _ name; do
        echo "--- $(basename "$1"): $name failed; its last lines:"
        awk -v name="$name" '
            /^[0-9]+\/[0-9]+ Test: / { current = substr($0, index($0, "Test: ") + 6) }
            current == name && /^<end of output>$/ { reading = 0 }
            reading && !/^(PASS|QWARN|QDEBUG|QINFO) +: / { kept[n++ % 30] = $0 }
            current == name && /^Output:$/ { reading = 1; getline }
            END { for (i = (n > 30 ? n - 30 : 0); i < n; i++) print kept[i % 30] }
        ' "$results/LastTest.log"
    done <"$results/LastTestsFailed.log" >"$1/failed-tests.txt"
}

leg_table_and_failures() {
    local notes
    leg_table
    for notes in build/{dev,asan,fuzz,windows,arm64,armhf}/failed-tests.txt; do
        [ ! -s "$notes" ] || { echo; cat "$notes"; }
    done
}
