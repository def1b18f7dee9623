#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sourced by scripts/dev.sh: the release command, which makes every file of a release of HEAD in
# dist/ (tests/release/test_release.py makes it twice and compares).
#
# The source archive is made from the commit (git archive), and everything else from that
# archive unpacked: what is not committed is in no release. Each Debian release's packages are
# built on it (this machine's, and the other's in a root of it), the Windows zip and installer
# where Qt for Windows is built; dist/ then gets an apt repository with a suite per Debian
# release, and SHA256SUMS. Every time in them is the commit's (SOURCE_DATE_EPOCH).
#
# Signing, where the maintainer gives the means (nothing of it is ever copied: the other release's
# root sees the certificate and key where they are, for the length of the command):
#   SKARVEL_SIGNING_KEY          an OpenPGP key in the gpg keyring: SHA256SUMS.asc, the apt suites
#   SKARVEL_AUTHENTICODE_CERT    a certificate and its key, PEM files: Skarvel.exe and the
#   SKARVEL_AUTHENTICODE_KEY     installer

# shellcheck source=scripts/lib/signing.sh
. scripts/lib/signing.sh

release_version() {
    sed -n 's/^    VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt
}

# Where a release's files are made: build/release-files of this machine, or of a root.
release_work=build/release-files

# Each step is named as it starts, and timed at the end (release_steps_table).
say_release() {
    echo "release: $*"
    [ -z "${release_steps:-}" ] || printf '%s\t%s\t%s\n' "$(date +%s)" "" "$*" >>"$release_steps"
}

# This release's Debian packages and, where it builds them, the Windows packages, from the
# source archive in build/release-files, into build/release-files/out: the `release-files`
# command, run here and in the other release's root.
release_files() {
    local archive tree out
    archive=$(echo "$release_work"/skarvel-*.tar.gz)
    [ -f "$archive" ] || { echo "release: no source archive in $release_work" >&2; return 1; }
    SOURCE_DATE_EPOCH=$(cat "$release_work/epoch")
    export SOURCE_DATE_EPOCH
    out=$PWD/$release_work/out
    rm -rf "$out" "$release_work/tree"
    mkdir -p "$out" "$release_work/tree"
    tar -xzf "$archive" -C "$release_work/tree"
    tree=$(echo "$PWD/$release_work"/tree/skarvel-*)
    release_debian_packages "$tree" "$out"
    [ "$this_release" != "$windows_release" ] || release_windows_packages "$tree" "$out"
    rm -rf "$release_work/tree"
}

# Debian's build flags map the build folder out of every binary (-ffile-prefix-map), but only
# where its path holds nothing but [-+:.0-9a-zA-Z~/_]: a package built in a clone in "My
# Projects" would carry that folder, and differ from one made anywhere else. Packages are built
# in a temporary folder of a plain path instead.
plain_build_folder() {
    local parent=${TMPDIR:-/tmp}
    [[ $parent =~ ^[-+:.0-9a-zA-Z~/_]+$ ]] || parent=/tmp
    mktemp -d "$parent/skarvel-debian-XXXXXX"
}

# A package for each architecture the test command builds and tests on this release. Its version
# carries the release (1.0.0.0-1~deb12): each suite of the repository has its own build, and a
# system upgraded to the next Debian release upgrades to that release's build.
release_debian_packages() {
    local tree=$1 out=$2 number architecture copy cross
    number=$(cut -d. -f1 /etc/debian_version)
    for architecture in "$(dpkg --print-architecture)" "${foreign_architectures[@]}"; do
        say_release "Debian $number $architecture package"
        copy=$(plain_build_folder)
        cp -a "$tree" "$copy/skarvel"
        sed -i "1s/^skarvel (\([^)]*\)) [a-z-]*;/skarvel (\1~deb$number) $this_release;/" \
            "$copy/skarvel/debian/changelog"
        # A version of the release's (~deb12) is no initial upload: lintian has nothing to say
        # of the bugs it closes, and the override written for that would go unused.
        sed -i '/initial upload\|initial-upload-closes-no-bugs\|no ITP bug/d' \
            "$copy/skarvel/debian/skarvel.lintian-overrides"
        cross=()
        [ "$architecture" = "$(dpkg --print-architecture)" ] || cross=(--host-arch "$architecture")
        (cd "$copy/skarvel" && DEB_BUILD_OPTIONS="parallel=$(nproc)" \
            dpkg-buildpackage -b -us -uc "${cross[@]}" >"$out/debian-$architecture.log" 2>&1) \
            || { tail -n 30 "$out/debian-$architecture.log" >&2; return 1; }
        mv "$copy"/skarvel_*_"$architecture".deb "$out/"
        rm -rf "$copy" "$out/debian-$architecture.log"
    done
}

# The Windows zip and installer, built as the windows command builds them but without the
# test suites; signed where SKARVEL_AUTHENTICODE_CERT and _KEY are given.
release_windows_packages() {
    local tree=$1 out=$2
    say_release "Windows zip and installer"
    SKARVEL_QT_WINDOWS=$(scripts/build-qt-windows.sh | tail -1)
    export SKARVEL_QT_WINDOWS
    (
        cd "$tree"
        cmake --preset windows -DSKARVEL_BUILD_TESTS=OFF >windows.log 2>&1 \
            && cmake --build --preset windows >>windows.log 2>&1 \
            && cd build/windows && cpack -G "ZIP;NSIS" >>../../windows.log 2>&1
    ) || { tail -n 30 "$tree/windows.log" >&2; return 1; }
    mv "$tree"/build/windows/Skarvel-*-win64.zip "$tree"/build/windows/Skarvel-*-win64.exe "$out/"
}

# What the maintainer gives for signing, checked before anything is made: a release that would
# fail at its last step for a key name gpg does not know fails at once instead.
check_signing_means() {
    if [ -n "${SKARVEL_SIGNING_KEY:-}" ] \
        && ! gpg --batch --list-secret-keys "$SKARVEL_SIGNING_KEY" >/dev/null 2>&1; then
        echo "release: SKARVEL_SIGNING_KEY names no secret key of gpg's keyring" \
            "(${GNUPGHOME:-~/.gnupg}): $SKARVEL_SIGNING_KEY" >&2
        return 1
    fi
    if [ -n "${SKARVEL_AUTHENTICODE_CERT:-}${SKARVEL_AUTHENTICODE_KEY:-}" ]; then
        local file
        for file in "${SKARVEL_AUTHENTICODE_CERT:-}" "${SKARVEL_AUTHENTICODE_KEY:-}"; do
            [ -r "$file" ] || {
                echo "release: give SKARVEL_AUTHENTICODE_CERT and SKARVEL_AUTHENTICODE_KEY" \
                    "both, as readable PEM files (not readable: '$file')" >&2
                return 1
            }
        done
        # The builds change folders; the files are named from anywhere.
        SKARVEL_AUTHENTICODE_CERT=$(realpath "$SKARVEL_AUTHENTICODE_CERT")
        SKARVEL_AUTHENTICODE_KEY=$(realpath "$SKARVEL_AUTHENTICODE_KEY")
        export SKARVEL_AUTHENTICODE_CERT SKARVEL_AUTHENTICODE_KEY
    fi
}

# The other release's part, in a root of it, its whole output kept in a log and its steps shown
# as they come, each with the release's name: the root's making, the packages it installs, Qt
# for Windows's build, with the share done for the long ones.
other_release_files() {
    local log=$1
    {
        scripts/release-root.sh "$other_release" scripts/dev.sh release-files </dev/null 2>&1
        echo $? >"$log.status"
    } | tee "$log" | show_other_steps
}

show_other_steps() {
    local line step shown=-1
    while IFS= read -r line; do
        case $line in
        release:* | release-root:* | build-qt-windows:* | apt-sources:*) step=${line#release: } ;;
        "I: "*) step="mmdebstrap: ${line#I: }" ;;
        "Installing missing packages: "*)
            set -- ${line#Installing missing packages: }
            step="installing $# missing packages"
            ;;
        "Progress: ["*)
            # apt's share done, at every tenth.
            step=${line//[^0-9]/}
            ((step / 10 > shown / 10)) || continue
            shown=$step step="installing packages: $step %"
            ;;
        *) continue ;;
        esac
        echo "release: (Debian $other_release) $step"
        printf '%s\t%s\t%s\n' "$(date +%s)" "$other_release" "$step" >>"$release_steps"
    done
}

# Each step's minutes: from its line to the next of its own release, or to the end.
release_steps_table() {
    echo "release: the steps and their minutes:"
    awk -F'\t' -v end="$(date +%s)" '
        { at[NR] = $1; of[NR] = $2; step[NR] = $3 }
        END {
            for (i = 1; i <= NR; i++) {
                until = end
                for (j = i + 1; j <= NR; j++) if (of[j] == of[i]) { until = at[j]; break }
                printf "  %6.1f  %s%s\n", (until - at[i]) / 60,
                    of[i] == "" ? "" : "(Debian " of[i] ") ", step[i]
            }
        }' "$release_steps"
}

# The `release` command: dist/ from HEAD. dist/ is made whole beside it and put in its place
# at the end: a release that fails leaves none, never a part that looks like one.
make_release() {
    local version epoch other_work status=0
    # Names in the order of their bytes, whatever the builder's locale: the lists in SHA256SUMS
    # and at the end.
    local -x LC_ALL=C.UTF-8
    check_signing_means
    version=$(release_version)
    epoch=$(git log -1 --format=%ct)
    other_work=build/$other_release/release-files
    rm -rf "$release_work" "$other_work" dist
    mkdir -p "$release_work" "$other_work"
    release_steps=$PWD/$release_work/steps
    : >"$release_steps"
    [ -z "$(git status --porcelain --untracked-files=no)" ] \
        || say_release "the work tree has changes that are not committed: they are not in it"
    say_release "Skarvel $version from commit $(git rev-parse --short HEAD), dated" \
        "$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S') UTC"
    git archive --format=tar --prefix="skarvel-$version/" HEAD | gzip -9n \
        >"$release_work/skarvel-$version.tar.gz"
    cp "$release_work/skarvel-$version.tar.gz" "$other_work/"
    echo "$epoch" >"$release_work/epoch"
    echo "$epoch" >"$other_work/epoch"

    say_release "the Debian $other_release files, in a root of it (its whole output:" \
        "$other_work.log)"
    other_release_files "$other_work.log" &
    local other=$!
    release_files || status=1
    wait "$other" || true
    [ "$(cat "$other_work.log.status" 2>/dev/null)" = 0 ] \
        || { status=1; tail -n 30 "$other_work.log" >&2; }
    ((status == 0)) || { release_steps_table; return 1; }
    assemble_dist "$version" "$epoch" "$release_work" "$other_work"
    release_steps_table
    list_dist
}

assemble_dist() {
    local version=$1 epoch=$2 suite work dist=$release_work/dist
    shift 2
    say_release "dist/: the apt repository, SHA256SUMS and the signatures"
    mkdir -p "$dist"
    cp "$1/skarvel-$version.tar.gz" "$dist/"
    for work in "$1" "$2"; do cp "$work"/out/* "$dist/"; done
    for suite in bookworm trixie; do
        local number=12
        [ "$suite" = bookworm ] || number=13
        local suite_packages=("$dist"/skarvel_*~deb"${number}"_*.deb)
        SOURCE_DATE_EPOCH=$epoch scripts/apt-repository.sh "$dist/apt" "$suite" \
            "${suite_packages[@]}"
    done
    (cd "$dist" && sha256sum -- skarvel-*.tar.gz skarvel_*.deb Skarvel-*) >"$dist/SHA256SUMS"
    if [ -n "${SKARVEL_SIGNING_KEY:-}" ]; then
        sign_at "$epoch" --detach-sign --armor --output "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS"
        gpg --batch --armor --export "$SKARVEL_SIGNING_KEY" >"$dist/skarvel-signing-key.asc"
    fi
    find "$dist" -exec touch -h -d "@$epoch" {} +
    mv "$dist" dist
}

# What the release is, file by file, as the last lines of the command.
list_dist() {
    say_release "made dist/:"
    (cd dist && find . -type f -printf '%s\t%P\n' | sort -t"$(printf '\t')" -k2 \
        | awk -F'\t' '{ printf "  %10d  %s\n", $1, $2 }')
}
