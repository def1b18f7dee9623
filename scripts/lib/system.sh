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

# The packages the lists name; one named for ARCH, for every foreign architecture; one named
# name/codename, on that release only.
install_missing_packages() {
    local wanted missing=() package architecture
    local codename
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    mapfile -t wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$@" | while read -r package; do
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
    done)
    for package in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' \
            || missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    echo "Installing missing packages: ${missing[*]}"
    update_package_lists
    # Where another package manager holds dpkg's lock, apt waits for it and says which it is.
    # Where no one watches a terminal (a log that the release command reads), apt's share done
    # is written as lines.
    local progress=()
    [ -t 1 ] || progress=(-o Dpkg::Progress=true)
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 \
        apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 \
        "${progress[@]}" "${missing[@]}"
}

# Another package manager at work (a desktop's software updater, unattended-upgrades) may hold
# apt's lock on its package lists, which `apt-get update` does not wait for: it is waited for
# here, naming it, for up to ten minutes; then the command stops, having changed nothing.
update_package_lists() {
    local log holder said=0 started=$SECONDS
    log=$(mktemp)
    until "${as_root[@]}" env LC_ALL=C.UTF-8 apt-get update -q 2>"$log"; do
        holder=$(sed -n 's/.*Could not get lock .*It is held by //p' "$log" | head -1)
        if [ -z "$holder" ] || ((SECONDS - started >= 600)); then
            cat "$log" >&2
            rm -f "$log"
            [ -z "$holder" ] || echo "Another package manager, $holder, has held apt's lock for" \
                "ten minutes: let it finish (or end it), then run the command again." >&2
            return 1
        fi
        ((said)) || echo "Waiting for another package manager to finish: apt's lock is held" \
            "by $holder."
        said=1
        sleep 5
    done
    cat "$log" >&2
    rm -f "$log"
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
