#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Qt for 64-bit Windows from Debian's own qtbase source, the same version as the host's
# qt6-base-dev (whose moc, rcc and uic it uses), cross-compiled with mingw-w64, and installs it
# into a cache outside the work tree: ${XDG_CACHE_HOME:-~/.cache}/skarvel/qt-windows. The cache
# is keyed by the Qt version, the configure options and the toolchain file, so a second run
# reuses it at once. Shared Qt, so that its libraries stay replaceable beside the program.
#
# Only what Skarvel uses is built: Core, Gui, Widgets and Test, the Windows platform plugin and
# style. Prints progress while it builds (the one long step: minutes on many cores; 44
# processor-minutes, so about 22 minutes on two), and the Qt prefix as its last line of output.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

say() { echo "build-qt-windows: $*" >&2; }
fail() {
    say "$*"
    exit 1
}

# The tools the build runs, each with the Debian package that has it (the Windows command's
# lists install them: tests/scripts/test_package_lists.py).
tools=(apt-get:apt dpkg-source:dpkg-dev patch:patch cmake:cmake ninja:ninja-build
    x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix)

require() {
    local missing=() packages=() tool
    for tool in "${tools[@]}"; do
        command -v "${tool%%:*}" >/dev/null || { missing+=("${tool%%:*}") packages+=("${tool#*:}"); }
    done
    ((${#missing[@]} == 0)) || fail "missing tools: ${missing[*]} (sudo apt-get install" \
        "${packages[*]})"
}

configure_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    # What the program and its tests do not use.
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF
    -DFEATURE_dynamicgl=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_freetype=OFF
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF
    # Debian's source drops the Wintab headers that tablet events need; Direct2D stays on,
    # as the Windows platform plugin does not link without it.
    -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=ON
    # The Windows build takes no library of the host: Qt's bundled copies serve.
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_png=OFF -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
    -DFEATURE_testlib=ON -DFEATURE_widgets=ON
    # Sources compiled in batches, each batch one translation unit: Qt's headers are read once a
    # batch rather than once a file. Measured on 4 cores: 44 processor-minutes against 76, 14
    # minutes against 21; the program's tests under wine pass the same.
    -DQT_UNITY_BUILD=ON
)
# No builder's folder in the DLLs: the paths of the source and the build, which __FILE__ carries
# (Qt's warnings name their source file), are mapped to one that is the same on every machine.
# WORK stands for the folder of this build; it is part of the cache's key as it is written here.
path_map=-ffile-prefix-map=WORK/=/qt-windows-build/

# Debian's archive as the machine's own apt sources give it, as source-package entries, in a
# private apt state: nothing of the system's apt configuration is changed and no root is needed.
fetch_source() {
    local version=$1 work=$2 apt=$2/apt codename
    mkdir -p "$apt/sources.list.d" "$apt/state/lists/partial" "$apt/cache/archives/partial"
    touch "$apt/sources.list"
    codename=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
    scripts/apt-sources.sh --source-packages "$codename" "$apt/sources.list.d" >/dev/null \
        || fail "no source of Debian's qt6-base without Debian's archive in the apt sources"
    local apt_options=(-o "Dir::Etc::SourceList=$apt/sources.list"
        -o "Dir::Etc::SourceParts=$apt/sources.list.d" -o "Dir::State=$apt/state"
        -o "Dir::Cache=$apt/cache" -o "Debug::NoLocking=1")
    [ "$(id -u)" -ne 0 ] || apt_options+=(-o "APT::Sandbox::User=root")
    say "fetching Debian's qt6-base $version source"
    apt-get -q "${apt_options[@]}" update >&2
    (cd "$work" && apt-get -q "${apt_options[@]}" source "qt6-base=$version" >&2)
}

# Ninja's progress, a line for every twentieth of the way, with the minutes spent; errors whole.
show_progress() {
    local line shown=0 step started=$SECONDS
    while IFS= read -r line; do
        if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
            step=$((20 * BASH_REMATCH[1] / BASH_REMATCH[2]))
            if ((step > shown)); then
                shown=$step
                say "$((5 * step)) % (${BASH_REMATCH[1]} of ${BASH_REMATCH[2]})," \
                    "$(((SECONDS - started) / 60)) min"
            fi
        elif [[ $line == *FAILED* || $line == *error:* ]]; then
            echo "$line" >&2
        fi
    done
}

# The project's own fixes to Qt's Windows code, each with its reason at its head, applied to
# Debian's source in name order; they are part of the cache's key.
patches=(packaging/qt-windows/*.patch)

work=
main() {
    require
    local version upstream key cache prefix
    # The machine's own, where those of other architectures are installed beside it.
    version=$(dpkg-query -W -f '${Version}' "qt6-base-dev:$(dpkg --print-architecture)" 2>/dev/null) \
        || fail "the host's qt6-base-dev is not installed; its tools build Qt for Windows"
    upstream=${version%%[+-]*}
    key=$( (printf '%s\n' "$version" "${configure_options[@]}" "$path_map" \
        && cat cmake/mingw-w64-x86_64.cmake "${patches[@]}") \
        | sha256sum | cut -c1-16)
    cache=${XDG_CACHE_HOME:-$HOME/.cache}/skarvel/qt-windows
    prefix=$cache/qt-$upstream-$key
    mkdir -p "$cache"
    # One build at a time: a second run waits for the first (the test command starts one early,
    # beside its other legs) and then reuses what it installed.
    exec {lock}>"$cache/.lock-$key"
    if ! flock --nonblock "$lock"; then
        say "waiting for the build of Qt $upstream for Windows that another run has begun"
        flock "$lock"
    fi
    if [ -f "$prefix/.complete" ]; then
        say "reusing Qt $upstream for Windows in $prefix"
        echo "$prefix"
        return
    fi

    work=$(mktemp -d "$cache/work-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    fetch_source "$version" "$work"
    local source
    source=$(find "$work" -maxdepth 1 -type d -name "qt6-base-$upstream*" | head -1)
    [ -n "$source" ] || fail "apt-get source gave no qt6-base-$upstream folder"
    grep -q "set(QT_REPO_MODULE_VERSION \"$upstream\")" "$source/.cmake.conf" \
        || fail "the source in $source is not Qt $upstream, the host's version"

    local patch
    for patch in "${patches[@]}"; do
        say "applying $patch"
        patch --quiet --directory="$source" --strip=1 --forward <"$patch" \
            || fail "$patch does not apply to Qt $upstream: see whether Debian's source has it"
    done

    say "configuring Qt $upstream for x86_64-w64-mingw32"
    cmake -S "$source" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$prefix" "${configure_options[@]}" \
        -DCMAKE_C_FLAGS="${path_map//WORK/$work}" -DCMAKE_CXX_FLAGS="${path_map//WORK/$work}" \
        >"$work/configure.log" 2>&1 \
        || { tail -40 "$work/configure.log" >&2; fail "configure failed"; }
    say "building Qt $upstream on $(nproc) cores"
    NINJA_STATUS="[%f/%t] " cmake --build "$work/build" 2>&1 | show_progress
    [ "${PIPESTATUS[0]}" -eq 0 ] || fail "the build failed"
    rm -rf "$prefix"
    cmake --install "$work/build" >/dev/null
    touch "$prefix/.complete"
    say "installed Qt $upstream for Windows in $prefix"
    echo "$prefix"
}

main "$@"
