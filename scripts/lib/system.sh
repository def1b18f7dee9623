#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sourced by scripts/dev.sh: what it changes on the system, as root through sudo where it is not
# run as root: packages, locales, foreign architectures and their emulation.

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
    # The pid of the job just started, as it is now.
    # shellcheck disable=SC2064
    trap "kill $! 2>/dev/null" EXIT
}

# The packages the lists name, one a line: one named for ARCH, for every foreign architecture;
# one named name/codename, on that release only.
listed_packages() {
    local package architecture codename
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$@" | while read -r package; do
        if [[ $package == */* ]]; then
            # A package that only some releases have: name/codename.
            [ "${package#*/}" != "$codename" ] || echo "${package%/*}"
        elif [[ $package == *:ARCH ]]; then
            for architecture in "${foreign_architectures[@]}"; do
                echo "${package%ARCH}$architecture"
            done
        else
            echo "$package"
        fi
    done
}

# Those that are not installed yet, installed.
install_missing_packages() {
    local wanted missing=() package
    mapfile -t wanted < <(listed_packages "$@")
    for package in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' \
            || missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    echo "Installing missing packages: ${missing[*]}"
    apt_get update -q
    # Where no one watches a terminal (a log that the release command reads), apt's share done
    # is written as lines.
    local progress=()
    [ -t 1 ] || progress=(-o Dpkg::Progress=true)
    apt_get install -y -q --no-install-recommends "${progress[@]}" "${missing[@]}"
}

# apt-get as root. Another package manager at work (a desktop's software updater,
# unattended-upgrades, a second terminal) may hold one of apt's locks: the package lists' for
# an update, the downloaded archives' while it fetches, dpkg's while it installs. apt stops at
# once on the first two and, left to itself, waits silently on dpkg's. Each is waited for here,
# once said with its holder where apt can see it, for up to ten minutes; then the command stops,
# having changed nothing, for apt takes its locks before it changes anything.
apt_lock_wait=${SKARVEL_APT_LOCK_WAIT:-600}
apt_get() {
    local log status holder lock said=0 started=$SECONDS
    log=$(mktemp)
    while true; do
        status=0
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 \
            apt-get "$@" 2>"$log" || status=$?
        lock=$(sed -n 's/^E: Could not get lock \([^ ]*[^. ]\).*/\1/p' "$log" | head -1)
        if ((status == 0)) || [ -z "$lock" ]; then
            cat "$log" >&2
            rm -f "$log"
            return "$status"
        fi
        # apt names the holder by its process where it can see it; one of another pid
        # namespace (a container's, a sandbox's) is process 0 to it.
        holder=$(sed -n 's/^E: Could not get lock .* It is held by \(process [1-9].*\)$/\1/p' \
            "$log" | head -1)
        holder=${holder:-another package manager}
        if ((SECONDS - started >= apt_lock_wait)); then
            rm -f "$log"
            local waited="$((apt_lock_wait / 60)) minutes"
            ((apt_lock_wait >= 60)) || waited="$apt_lock_wait seconds"
            echo "apt: $holder has held $lock for $waited. Let it finish (or end it), then" \
                "run the command again: nothing was changed." >&2
            return 1
        fi
        ((said)) || echo "apt: waiting for $holder to finish; it holds $lock."
        said=1
        sleep 2
    done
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
