#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command in a minimal root of another Debian release, so that a change is built and tested
# on Debian 12 and Debian 13 from one machine of either; or of another architecture, which the
# kernel runs under qemu, as a Raspberry Pi's system.
#
# usage: scripts/release-root.sh [--fresh] [--architecture ARCH] SUITE COMMAND [ARGUMENT ...]
#
# The root is made once with mmdebstrap from this machine's own apt sources, with the suite's name
# in place of the machine's, and kept in ${XDG_CACHE_HOME:-~/.cache}/skarvel/roots/SUITE (or
# SUITE-ARCH); what the command installs there stays for the next run. The work tree is seen at
# /src and the root's own build folder, build/SUITE (or build/SUITE-ARCH) of the work tree, at
# /src/build, so the builds of releases and architectures never mix. The command runs as the root's root: making a root, mounting the kernel's file systems and
# entering it need root rights (through sudo where this script is not run as root), and inside, the
# test command installs packages and the packaging test makes a fresh root of its own.
#
# With --fresh the root is made anew for the command and removed after it, as a machine that has
# nothing but the basics (g++, cmake, git) and a new user's home: a command run so must install
# all that its own steps need. Its build folder is build/SUITE-fresh, emptied first.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

say() { echo "release-root: $*" >&2; }
usage() {
    echo "usage: scripts/release-root.sh [--fresh] [--architecture ARCH] SUITE COMMAND" \
        "[ARGUMENT ...]" >&2
    exit 2
}
fresh=0
if [ "${1:-}" = --fresh ]; then
    fresh=1
    shift
fi
architecture=$(dpkg --print-architecture)
if [ "${1:-}" = --architecture ]; then
    (($# >= 2)) || usage
    architecture=$2
    shift 2
fi
(($# >= 2)) || usage
suite=$1
shift
name=$suite
[ "$architecture" = "$(dpkg --print-architecture)" ] || name=$suite-$architecture
((!fresh)) || name=$name-fresh
# What a fresh machine has besides the minimal system: the basics that a person who clones the
# project has.
included=ca-certificates,sudo
((!fresh)) || included=$included,g++,cmake,git,make

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
root=${XDG_CACHE_HOME:-$HOME/.cache}/skarvel/roots/$name
if ((fresh)); then
    mkdir -p "$(dirname "$root")"
    root=$(mktemp -d "$root.XXXXXX")
    rmdir "$root"
    # Removed however the command ends; its mounts have ended with its namespace by then.
    trap '"${as_root[@]}" rm -rf --one-file-system "$root"' EXIT
    "${as_root[@]}" rm -rf "build/$name"
fi

make_root() {
    local making sources_folder written sources
    # Debian's archive as this machine's apt sources give it, with the suites of this release
    # renamed to the one asked for, each file in its own form (one-line or deb822); where they
    # give none, apt-sources.sh says what it read and what is needed.
    sources_folder=$(mktemp -d)
    written=$(scripts/apt-sources.sh "$suite" "$sources_folder") || {
        rm -rf "$sources_folder"
        say "cannot make the Debian $suite root without Debian's archive in the apt sources"
        exit 1
    }
    mapfile -t sources <<<"$written"
    making=$(mktemp -d "$root.making-XXXXXX")
    local how="once per machine"
    ((!fresh)) || how="for this command alone"
    say "making a minimal Debian $suite $architecture root in $root ($how: about a minute," \
        "several under emulation)"
    "${as_root[@]}" mmdebstrap --mode=root --variant=minbase --architectures="$architecture" \
        --include="$included" "$suite" "$making" "${sources[@]}"
    rm -rf "$sources_folder"
    "${as_root[@]}" mv "$making" "$root"
}

mkdir -p "$(dirname "$root")" "build/$name"
[ -f "$root/etc/debian_version" ] || make_root

# A mount and process namespace of its own: the mounts and every process started inside end
# with the command, however it ends. Inside another such root (the Raspberry Pi's root is made
# from within the other release's), / is no mount point whose propagation could be changed, and
# the mounts there are that root's namespace's, private already.
propagation=private
"${as_root[@]}" unshare --mount --propagation private true 2>/dev/null || propagation=unchanged
# A code-signing certificate and key that the release command was given are seen in the root
# where they are, read-only, bound onto files of a memory file system of the command's own mount
# namespace: they are never copied, so nothing of them is left on disk, however the command ends.
signing=("${SKARVEL_AUTHENTICODE_CERT:-}" "${SKARVEL_AUTHENTICODE_KEY:-}")
# The repository of the work tree, which is elsewhere where git keeps the work tree beside
# another checkout's (git worktree).
common=$(git rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)

# The script runs in the new namespaces, with its own arguments: nothing in it expands here.
# shellcheck disable=SC2016
"${as_root[@]}" unshare --mount --pid --fork --propagation "$propagation" bash -euc '
    root=$1 work=$2 name=$3 owner=$4 common=$5 cert=$6 key=$7
    shift 7
    signing=()
    if [ -n "$cert" ]; then
        mkdir -p "$root/run/skarvel-signing"
        mount -t tmpfs -o mode=0700,size=1m skarvel-signing "$root/run/skarvel-signing"
        for file in cert key; do
            touch "$root/run/skarvel-signing/$file.pem"
            mount --bind -o ro "${!file}" "$root/run/skarvel-signing/$file.pem"
        done
        signing=(SKARVEL_AUTHENTICODE_CERT=/run/skarvel-signing/cert.pem
            SKARVEL_AUTHENTICODE_KEY=/run/skarvel-signing/key.pem)
    fi
    # What the command builds belongs to whoever runs this script, as the rest of the work tree.
    trap "chown -R $owner \"\$work/build/\$name\"" EXIT
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --rbind /sys "$root/sys"
    mkdir -p "$root/src"
    mount --bind "$work" "$root/src"
    mount --bind "$work/build/$name" "$root/src/build"
    # A work tree that git keeps beside another checkout (git worktree) finds its repository
    # there: it is seen where it is.
    if [ -n "$common" ] && [ "$common" != "$work/.git" ]; then
        mkdir -p "$root$common"
        mount --bind "$common" "$root$common"
    fi
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" \
        GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0=/src \
        "${signing[@]}" bash -c "cd /src && \"\$@\"" release-root "$@"
' release-root "$root" "$PWD" "$name" "$(id -u):$(id -g)" "$common" "${signing[@]}" "$@"
