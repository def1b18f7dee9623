#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The project's commands: building and running Skarvel, its tests (the unit suites alone while
# editing, or every leg on both Debian releases, wine and qemu), the Windows packages and the
# benchmarks; `scripts/dev.sh help` lists them. Each installs the Debian packages it lacks
# first, with sudo when not run as root.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# What changes the system (packages, locales, foreign architectures), and the runner of a test
# run's legs.
# shellcheck source=scripts/lib/system.sh
. scripts/lib/system.sh
# shellcheck source=scripts/lib/legs.sh
. scripts/lib/legs.sh
# shellcheck source=scripts/lib/release.sh
. scripts/lib/release.sh

# What each command does, for `scripts/dev.sh help`.
commands=(
    "run            build the optimised program and start it"
    "unit           build the dev preset and run its unit suites: the edit loop, seconds"
    "test           build and run every test, on this release and in a root of the other"
    "test-release   this release's legs alone"
    "test-native    the Raspberry Pi's own build, run in a root of its architecture"
    "windows        make the Windows zip and installer"
    "windows-suite BUILD  the Windows program from BUILD's packages, under this machine's wine"
    "release        make every file of a release of HEAD in dist/, byte for byte from the commit"
    "release-files  this Debian release's part of it alone, as release runs it in the other's root"
    "bench-startup  the start-up benchmark of the optimised program"
    "bench-calc     the computing step's benchmark"
    "packages CMD   the Debian packages the command CMD installs where they are missing"
    "help           this list"
)

help() {
    echo "usage: scripts/dev.sh COMMAND, where COMMAND is one of:"
    printf '  %s\n' "${commands[@]}"
}

usage() {
    help >&2
    exit 2
}

# Configure's output is kept out of the way, unless it fails. The test command requires every
# tool of its tests (configure fails without one); elsewhere a test whose tool is missing is left
# out, and configure says so.
configure_options=()
build() {
    local log
    log=$(mktemp)
    cmake --preset "$1" "${configure_options[@]}" >"$log" 2>&1 \
        || { cat "$log" >&2; rm -f "$log"; return 1; }
    grep -h '^-- Its tests are left out' "$log" >&2 || true
    rm -f "$log"
    cmake --build --preset "$1"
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

prepare_caches() {
    if [ "$this_release" = "$windows_release" ]; then
        prepare_beside "Qt for Windows" qt-windows scripts/build-qt-windows.sh
    fi
    prepare_beside "fresh ${foreign_architectures[*]} systems" fresh-systems \
        /usr/bin/python3 tests/harness/fresh_root.py "${foreign_architectures[@]}"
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

# This release's legs, and beside them the other release's in a root of it, which prints its own
# table too: much of a leg waits for something (qemu's one thread, a window, a screen reader, a
# download) while the other computes.
run_tests() {
    leg_beside "Debian $other_release root" "build/$other_release-legs.log" \
        scripts/release-root.sh "$other_release" scripts/dev.sh test-release
    release_legs
    # Once both releases' legs have made their roots and the Windows program: the releases made
    # (which mostly computes), and beside it the program under the other wine (which mostly
    # waits for windows).
    leg_beside "Debian 12 windows, wine 8" "build/older-wine.log" older_wine_leg
    leg "releases made twice" run_release_tests
    legs_beside_ended
    echo
    leg_table_and_failures
    return "$legs_failed"
}

# The release command run twice on HEAD, its dist/ trees compared and its signatures checked.
run_release_tests() {
    PYTHONPATH=tests/harness /usr/bin/python3 tests/release/test_release.py
}

# Skarvel.exe cross-built against Qt for Windows (built once per machine, then cached), with its
# zip and installer in build/windows.
build_windows_packages() {
    SKARVEL_QT_WINDOWS=$(scripts/build-qt-windows.sh | tail -1)
    export SKARVEL_QT_WINDOWS
    # A build configured against an earlier Qt for Windows (before Debian's qtbase or the
    # project's patches to it changed) would go on linking and packing that one's DLLs.
    if [ -f build/windows/CMakeCache.txt ] \
        && ! grep -qF "Qt6_DIR:PATH=$SKARVEL_QT_WINDOWS/" build/windows/CMakeCache.txt; then
        echo "Qt for Windows is now $SKARVEL_QT_WINDOWS: build/windows configured anew"
        rm build/windows/CMakeCache.txt
    fi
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

# The Windows program from its zip under Debian 12's wine 8, which a Debian 12 user has: the
# Windows build is made and tested on Debian 13, with its wine 10. The build's files that the
# suite reads are used here, or copied into the Debian 12 root's build folder and used there.
older_wine_release=bookworm
older_wine_leg() {
    if [ "$this_release" = "$older_wine_release" ]; then
        windows_suite "build/$windows_release/windows"
        return
    fi
    local into=build/$older_wine_release/windows-packages
    rm -rf "$into"
    mkdir -p "$into/app" "$into/tests/windows"
    cp build/windows/Skarvel-*-win64.zip "$into"
    cp build/windows/app/Skarvel.exe "$into/app"
    cp build/windows/tests/windows/uia_reader.exe "$into/tests/windows"
    scripts/release-root.sh "$older_wine_release" scripts/dev.sh windows-suite \
        build/windows-packages
}

# The end-to-end tests of the Windows suite that run the program from its zip, in a prefix of
# this machine's wine. Not run here: the version record and manifest, read from the file, not
# run; Windows 11, which wine 8 cannot pretend to be; the installer, as wine 8 starts no
# shortcut ("no application associated with the specified file"), and the upgrade, which packs
# an older installer with the build's own CPack configuration, where the build was made.
windows_suite() {
    local build=$1 prefix status=0
    install_for windows-suite
    echo "Skarvel.exe under $(wine --version), from $build"
    prefix=$(mktemp -d)
    export PYTHONPATH=tests/harness
    WINEPREFIX=$prefix/windows-fonts /usr/bin/python3 tests/windows/wine_run.py --boot \
        /usr/share/wine/fonts || status=$?
    ((status)) || /usr/bin/python3 tests/windows/test_windows.py "$build" \
        "$prefix/windows-fonts" "$prefix/windows-fonts" -v ZipTest ScreenReaderTest \
        CopyThenWarningTest HighResolutionTest || status=$?
    rm -rf "$prefix"
    return "$status"
}

# The package lists of each command: what its own steps need, and no more. Making a release's
# files needs the Windows tools where the Windows program is built, and the foreign
# architectures' libraries; its tests, the unit loop's and the test tools besides. The tests
# make roots of the other release and of the Raspberry Pi's; the release command one of the other
# release, in which its files are made; the Windows command one of the release whose Qt it is
# built with, where this is not it.
command_lists() {
    local release=("$packages" "$release_packages_list" "$cross_packages")
    [ "$this_release" != "$windows_release" ] || release+=("$windows_packages" "$wine_packages")
    case "$1" in
    run) echo "$packages" ;;
    unit) echo "$packages" "$unit_packages" ;;
    test | test-release)
        echo "${release[@]}" "$wine_packages" "$root_packages" "$unit_packages" "$test_packages"
        ;;
    windows-suite) echo "$wine_packages" "$test_packages" ;;
    release) echo "${release[@]}" "$root_packages" ;;
    release-files) echo "${release[@]}" ;;
    windows)
        if [ "$this_release" = "$windows_release" ]; then
            echo "$packages" "$windows_packages" "$wine_packages"
        else
            echo "$root_packages"
        fi
        ;;
    test-native) echo "$packages" "$native_packages" ;;
    bench-startup | bench-calc) echo "$packages" "$bench_packages" ;;
    *) return 1 ;;
    esac
}

# What a command's steps need, installed where it is missing; the foreign architectures known to
# apt first, where a list names their packages.
install_for() {
    local lists
    read -r -a lists <<<"$(command_lists "$1")"
    ! grep -qs ':ARCH$' "${lists[@]}" || add_foreign_architectures
    install_missing_packages "${lists[@]}"
}

# The packages a command installs where they are missing, one a line: to install them beforehand,
# or to see what it would bring.
print_packages() {
    local lists
    lists=$(command_lists "$1") || usage
    # shellcheck disable=SC2086 # The list files' paths hold no blank.
    listed_packages $lists
}

# What this release's tests need: their packages, and qemu's interpreters registered.
release_packages() {
    install_for "$1"
    enable_emulation
}

# As a Raspberry Pi user who builds from source does, on the Pi's own architecture: the run
# command builds the program and starts it (on an X server here, and stopped once its window is
# shown), and dpkg-buildpackage builds the package, with the build dependencies apt reads from
# debian/control.
native_checks() {
    local display display_file info program
    install_for test-native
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

    apt_get build-dep -q -y ./
    local tree
    tree=$(mktemp -d)
    git ls-files -z -co --exclude-standard | xargs -0 cp --parents -t "$tree"
    (cd "$tree" && dpkg-buildpackage -b -us -uc)
    dpkg-deb --info "$(dirname "$tree")"/skarvel_*_arm64.deb | grep -E 'Architecture|Depends'
    rm -rf "$tree" "$(dirname "$tree")"/skarvel_* "$(dirname "$tree")"/skarvel-dbgsym_*
}

packages=packaging/debian-packages.txt
unit_packages=packaging/debian-packages-unit.txt
test_packages=packaging/debian-packages-test.txt
cross_packages=packaging/debian-packages-cross.txt
windows_packages=packaging/debian-packages-windows.txt
wine_packages=packaging/debian-packages-wine.txt
bench_packages=packaging/debian-packages-bench.txt
release_packages_list=packaging/debian-packages-release.txt
root_packages=packaging/debian-packages-root.txt
native_packages=packaging/debian-packages-native.txt
[ $# -eq 1 ] || { [ $# -eq 2 ] && [[ $1 == packages || $1 == windows-suite ]]; } || usage
case "$1" in
run) install_for run && run_program ;;
unit) install_for unit && build dev && ctest --preset unit ;;
packages) print_packages "${2:-}" ;;
help) help ;;
test)
    configure_options=(-DSKARVEL_REQUIRE_ALL_TOOLS=ON)
    ask_for_root_once && release_packages test && generate_test_locales && run_tests
    ;;
test-release)
    configure_options=(-DSKARVEL_REQUIRE_ALL_TOOLS=ON)
    release_packages test-release && generate_test_locales && release_legs \
        && leg_table_and_failures \
        && exit "$legs_failed"
    ;;
test-native) native_checks ;;
windows-suite) windows_suite "$2" ;;
windows)
    if [ "$this_release" = "$windows_release" ]; then
        install_for windows && build_windows_packages
    else
        ask_for_root_once
        install_for windows
        scripts/release-root.sh "$windows_release" scripts/dev.sh windows
        echo "(in the Debian $windows_release root: build/$windows_release/windows)"
    fi
    ;;
# Run as plain commands, so that a step that fails inside them stops the release there.
release)
    ask_for_root_once
    install_for release
    make_release
    ;;
release-files) install_for release-files && release_files ;;
bench-startup) install_for bench-startup && build release \
    && PYTHONPATH=tests/harness bench/startup build/release ;;
bench-calc) install_for bench-calc && build release && build/release/bench/bench_calc ;;
*) usage ;;
esac
