#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs Skarvel (`run`), or builds it and runs every test (`test`): on this machine's
# Debian release, 12 or 13, then in a root of the other (`test-release` is one release's legs),
# the Windows build under wine and the builds for 64-bit and 32-bit ARM under qemu included
# (`test-native` is the Raspberry Pi's own build, in a root of its architecture); `windows`
# makes the Windows zip and installer; `bench-startup` and `bench-calc` build the optimised
# program and run a benchmark. Installs the Debian packages it lacks first, with sudo when not
# run as root.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# What changes the system runs as root, through sudo where the script is not: installing
# packages, generating locales, and making and entering the roots of a fresh system and of the
# other Debian release.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# sudo asks for the password at most once, when the command starts, and is kept from asking again
# for as long as it runs.
ask_for_root_once() {
    ((${#as_root[@]})) || return 0
    sudo --validate
    (while sleep 60; do sudo --non-interactive --validate || exit; done) >/dev/null 2>&1 &
    trap "kill $! 2>/dev/null" EXIT
}

usage() {
    echo "usage: scripts/dev.sh run|test|test-release|windows|bench-startup|bench-calc" >&2
    exit 2
}

# The packages the lists name; one named for ARCH, for every foreign architecture.
install_missing_packages() {
    local wanted missing=() package architecture
    mapfile -t wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$@" | while read -r package; do
        if [[ $package == *:ARCH ]]; then
            for architecture in "${foreign_architectures[@]}"; do
                echo "${package%ARCH}$architecture"
            done
        else
            echo "$package"
        fi
    done)
    for package in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' \
            || missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    echo "Installing missing packages: ${missing[*]}"
    "${as_root[@]}" apt-get update -q
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The suites run once more in this locale, which a fresh system has not generated.
generate_test_locales() {
    local wanted=(de_DE.UTF-8) missing=()
    for name in "${wanted[@]}"; do
        locale -a | grep -qix "${name/UTF-8/utf8}" || missing+=("$name")
    done
    ((${#missing[@]})) || return 0

    echo "Generating locales: ${missing[*]}"
    for name in "${missing[@]}"; do
        grep -qx "$name UTF-8" /etc/locale.gen \
            || echo "$name UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
    done
    "${as_root[@]}" locale-gen
}

# Configure's output is kept out of the way, unless it fails.
build() {
    local log
    log=$(mktemp)
    cmake --preset "$1" >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; return 1; }
    rm -f "$log"
    cmake --build --preset "$1"
}

# Another architecture's packages install beside this machine's, once apt knows the architecture
# (it then fetches its package lists too); and its programs run under qemu, which the kernel
# starts for them once each interpreter that Debian's qemu-user-static ships is registered with
# binfmt_misc. The registration is the kernel's, for the whole machine, as the package's own
# would be on a desktop.
add_foreign_architectures() {
    local architecture
    for architecture in "${foreign_architectures[@]}"; do
        dpkg --print-foreign-architectures | grep -qx "$architecture" \
            || "${as_root[@]}" dpkg --add-architecture "$architecture"
    done
}

enable_emulation() {
    local binfmt=/proc/sys/fs/binfmt_misc interpreter
    [ -e "$binfmt/register" ] || "${as_root[@]}" mount -t binfmt_misc binfmt_misc "$binfmt"
    for interpreter in qemu-aarch64 qemu-arm; do
        if [ ! -e "$binfmt/$interpreter" ]; then
            # Another run may register it at the same moment.
            grep -v '^#' "/usr/lib/binfmt.d/$interpreter.conf" \
                | "${as_root[@]}" tee "$binfmt/register" >/dev/null 2>&1 \
                || [ -e "$binfmt/$interpreter" ]
        elif ! grep -qx enabled "$binfmt/$interpreter"; then
            echo 1 | "${as_root[@]}" tee "$binfmt/$interpreter" >/dev/null
        fi
    done
}

run_program() {
    build release
    exec build/release/app/Skarvel
}

this_release=$(. /etc/os-release && echo "$VERSION_CODENAME")
# Each change is tested on both supported releases: on this machine's, then in a root of the other.
case "$this_release" in
bookworm) other_release=trixie ;;
trixie) other_release=bookworm ;;
*) echo "scripts/dev.sh: Debian 12 (bookworm) or 13 (trixie) is needed, not $this_release" >&2; exit 2 ;;
esac
# The Windows program is built with Debian 13's Qt, a long-term-support release, and tested under
# Debian 13's wine: natively there, and in a Debian 13 root elsewhere.
windows_release=trixie
# The Raspberry Pi's architectures, cross-built and run under qemu: arm64 on each release, armhf
# on Debian 12, whose Raspberry Pi OS the older boards run (a leg of armhf on Debian 13 too, most
# of it an emulated debootstrap, made the test command a quarter of an hour longer); and the one
# release whose arm64 system builds Skarvel itself, as Raspberry Pi OS, which is Debian 12, does.
native_release=bookworm
foreign_architectures=(arm64)
[ "$this_release" != "$native_release" ] || foreign_architectures+=(armhf)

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
    local pids=("${preparing_pids[$1]:-}") i child
    [ -n "${pids[0]}" ] || return 0
    for ((i = 0; i < ${#pids[@]}; i++)); do
        for child in $(cat /proc/"${pids[i]}"/task/*/children 2>/dev/null); do pids+=("$child"); done
    done
    "${as_root[@]}" renice -n 0 -p "${pids[@]}" >/dev/null 2>&1 || true
}

prepare_caches() {
    if [ "$this_release" = "$windows_release" ]; then
        prepare_beside "Qt for Windows" qt-windows scripts/build-qt-windows.sh
    fi
    prepare_beside "fresh ${foreign_architectures[*]} systems" fresh-systems \
        /usr/bin/python3 tests/packaging/fresh_root.py "${foreign_architectures[@]}"
}

# Nothing begun beside outlives the run, though a leg that failed never asked for it.
prepared() {
    local pid
    for pid in "${preparing_pids[@]}"; do wait "$pid" || true; done
    preparing_pids=()
}

# The release build (what users install, and what the packaging test checks), the whole suite in
# the debug build, the QtTest suites again under the sanitizers, a bounded fuzz run of the
# computing step, and on the Windows build's release, Skarvel.exe and its packages under wine.
release_legs() {
    local debian
    debian="Debian $(cut -d. -f1 /etc/debian_version)"
    # The Raspberry Pi's own build runs in its emulated root beside the legs below: it is the
    # longest leg, and spends it in qemu's one thread.
    if [ "$this_release" = "$native_release" ]; then
        leg_beside "$debian arm64, built there" build/native-legs.log \
            scripts/release-root.sh --architecture arm64 "$this_release" scripts/dev.sh test-native
    fi
    prepare_caches
    leg "$debian release build" build release
    leg "$debian dev suites" build_and_test dev
    leg "$debian asan suites" build_and_test asan
    leg "$debian fuzz" build_and_test fuzz
    local architecture
    hurry fresh-systems
    for architecture in "${foreign_architectures[@]}"; do
        leg "$debian $architecture" build_and_test "$architecture"
    done
    # Last, as Qt for Windows takes longest to make on a first run.
    if [ "$this_release" = "$windows_release" ]; then
        hurry qt-windows
        leg "$debian windows" run_windows_tests
    fi
    legs_beside_ended
    prepared
}

build_and_test() {
    rm -f "build/$1/failed-tests.txt"
    build "$1"
    ctest --preset "$1" || { note_failed_tests "build/$1"; return 1; }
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

# This release's legs, and beside them the other release's in a root of it, which prints its own
# table too: much of a leg waits for something (qemu's one thread, a window, a screen reader, a
# download) while the other computes.
run_tests() {
    leg_beside "Debian $other_release root" "build/$other_release-legs.log" \
        scripts/release-root.sh "$other_release" scripts/dev.sh test-release
    release_legs
    echo
    leg_table_and_failures
    return "$legs_failed"
}

# Skarvel.exe cross-built against Qt for Windows (built once per machine, then cached), with its
# zip and installer in build/windows.
build_windows_packages() {
    SKARVEL_QT_WINDOWS=$(scripts/build-qt-windows.sh | tail -1)
    export SKARVEL_QT_WINDOWS
    build windows
    (cd build/windows && cpack -G "ZIP;NSIS" >/dev/null)
    echo "Windows packages:" build/windows/Skarvel-*-win64.zip build/windows/Skarvel-*-win64.exe
}

# Those packages, and the Windows build's tests, under wine.
run_windows_tests() {
    rm -f build/windows/failed-tests.txt
    build_windows_packages
    ctest --preset windows || { note_failed_tests build/windows; return 1; }
}

# What this release's tests need: with the Windows tools where the Windows program is built, and
# the foreign architectures' libraries.
release_packages() {
    add_foreign_architectures
    install_missing_packages "$packages" "$test_packages" "$cross_packages" \
        $([ "$this_release" != "$windows_release" ] || echo "$windows_packages")
    enable_emulation
}

# As a Raspberry Pi user who builds from source does, on the Pi's own architecture: the run
# command builds the program and starts it (on an X server here, and stopped once its window is
# shown), and dpkg-buildpackage builds the package, with the build dependencies apt reads from
# debian/control.
native_checks() {
    local display display_file info program
    install_missing_packages packaging/debian-packages-native.txt
    display_file=$(mktemp)
    # Not reset when the last client leaves, as each xwininfo below does: a program that connects
    # during a reset is refused.
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 640x480x24 3>"$display_file" \
        >/dev/null 2>&1 &
    for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
    display=":$(cat "$display_file")"
    rm -f "$display_file"
    DISPLAY=$display QT_QPA_PLATFORM=xcb scripts/dev.sh run &
    program=$!
    for _ in $(seq 3600); do
        info=$(DISPLAY=$display xwininfo -name Skarvel 2>/dev/null) \
            && [[ $info == *IsViewable* ]] && break
        kill -0 "$program" 2>/dev/null || { echo "the run command ended without a window"; return 1; }
        sleep 0.5
    done
    kill "$program" %1
    [[ $info == *IsViewable* ]] || { echo "the run command showed no window"; return 1; }
    echo "The run command built Skarvel and showed its window:" "$(uname -m)" "$info"

    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get build-dep -q -y ./
    local tree
    tree=$(mktemp -d)
    git ls-files -z -co --exclude-standard | xargs -0 cp --parents -t "$tree"
    (cd "$tree" && dpkg-buildpackage -b -us -uc)
    dpkg-deb --info "$(dirname "$tree")"/skarvel_*_arm64.deb | grep -E 'Architecture|Depends'
    rm -rf "$tree" "$(dirname "$tree")"/skarvel_* "$(dirname "$tree")"/skarvel-dbgsym_*
}

packages=packaging/debian-packages.txt
test_packages=packaging/debian-packages-test.txt
cross_packages=packaging/debian-packages-cross.txt
windows_packages=packaging/debian-packages-windows.txt
bench_packages=packaging/debian-packages-bench.txt
[ $# -eq 1 ] || usage
case "$1" in
run) install_missing_packages "$packages" && run_program ;;
test) ask_for_root_once && release_packages && generate_test_locales && run_tests ;;
test-release) release_packages && generate_test_locales && release_legs && leg_table_and_failures && exit "$legs_failed" ;;
test-native) native_checks ;;
windows)
    if [ "$this_release" = "$windows_release" ]; then
        install_missing_packages "$packages" "$windows_packages" && build_windows_packages
    else
        ask_for_root_once
        scripts/release-root.sh "$windows_release" scripts/dev.sh windows
        echo "(in the Debian $windows_release root: build/$windows_release/windows)"
    fi
    ;;
bench-startup) install_missing_packages "$packages" "$bench_packages" && build release \
    && bench/startup build/release ;;
bench-calc) install_missing_packages "$packages" "$bench_packages" && build release \
    && build/release/bench/bench_calc ;;
*) usage ;;
esac
