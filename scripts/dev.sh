#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs Skarvel (`run`), or builds it and runs every test (`test`, the Windows build
# under wine included), on Debian 12; `windows` makes the Windows zip and installer;
# `bench-startup` and `bench-calc` build the optimised program and run a benchmark.
# Installs the Debian packages it lacks first, with sudo when not run as root.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# What changes the system runs as root, through sudo where the script is not.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

usage() {
    echo "usage: scripts/dev.sh run|test|windows|bench-startup|bench-calc" >&2
    exit 2
}

install_missing_packages() {
    local wanted missing=()
    mapfile -t wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$@")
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

# The suites run once more in these locales, which a fresh system has not generated.
generate_test_locales() {
    local wanted=(de_DE.UTF-8 ar_EG.UTF-8) missing=()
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

build() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1"
}

run_program() {
    build release
    exec build/release/app/Skarvel
}

# The whole suite in the debug build (its packaging test checks the release build too), the
# QtTest suites again under the sanitizers, then a bounded fuzz run of the computing step.
run_tests() {
    build release
    build dev
    ctest --preset dev
    build asan
    ctest --preset asan
    build fuzz
    ctest --preset fuzz
    run_windows_tests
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
    build_windows_packages
    ctest --preset windows
}

packages=packaging/debian-packages.txt
bench_packages=packaging/debian-packages-bench.txt
[ $# -eq 1 ] || usage
case "$1" in
run) install_missing_packages "$packages" && run_program ;;
test) install_missing_packages "$packages" && generate_test_locales && run_tests ;;
windows) install_missing_packages "$packages" && build_windows_packages ;;
bench-startup) install_missing_packages "$packages" "$bench_packages" && build release \
    && bench/startup build/release ;;
bench-calc) install_missing_packages "$packages" "$bench_packages" && build release \
    && build/release/bench/bench_calc ;;
*) usage ;;
esac
