#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sourced by scripts/lib/release.sh and scripts/apt-repository.sh: OpenPGP signatures made with
# the maintainer's key, SKARVEL_SIGNING_KEY, dated so that one key and one commit always make the
# same bytes.

# The source's time (SOURCE_DATE_EPOCH), or the key's own making where the key is younger than
# the source: gpg makes no signature dated before its key.
signature_time() {
    local source_time=$1 key_time
    key_time=$(gpg --batch --with-colons --list-secret-keys "$SKARVEL_SIGNING_KEY" \
        | awk -F: '$1 == "sec" || $1 == "ssb" { if ($6 > t) t = $6 } END { print t + 0 }')
    echo $((source_time > key_time ? source_time : key_time))
}

# gpg signing with that key at that time: sign_at SOURCE_TIME GPG-ARGUMENT ...
sign_at() {
    local at
    at=$(signature_time "$1")
    shift
    gpg --batch --yes --quiet --local-user "$SKARVEL_SIGNING_KEY" --digest-algo SHA512 \
        --faked-system-time "$at!" "$@" 2> >(grep -v "running with faked system time" >&2)
}
