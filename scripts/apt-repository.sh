#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes one suite of an apt repository from Debian packages, with Debian's own tools: each
# architecture's Packages index (dpkg-scanpackages), the suite's Release (apt-ftparchive), and,
# where SKARVEL_SIGNING_KEY names an OpenPGP key in the gpg keyring, the suite signed by it
# (InRelease and Release.gpg) and the key's public half beside the repository, for apt's signed-by.
#
# usage: scripts/apt-repository.sh REPOSITORY SUITE PACKAGE.deb ...
#
# The suite's pool and indices are made again from the packages given. Every date in it is
# SOURCE_DATE_EPOCH where that is set, so that one set of packages makes the same repository.
set -euo pipefail
# The architectures in the order of their bytes, whatever the builder's locale.
export LC_ALL=C.UTF-8
# shellcheck source=scripts/lib/signing.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/signing.sh"

(($# >= 3)) || { echo "usage: scripts/apt-repository.sh REPOSITORY SUITE PACKAGE.deb ..." >&2; exit 2; }
repository=$1 suite=$2
shift 2
epoch=${SOURCE_DATE_EPOCH:-$(date +%s)}
component=main
pool=pool/$suite
dists=dists/$suite

rm -rf "${repository:?}/$pool" "${repository:?}/$dists"
mkdir -p "$repository/$pool"
cp -- "$@" "$repository/$pool/"

architectures=()
for package in "$repository/$pool"/*.deb; do
    architectures+=("$(dpkg-deb -f "$package" Architecture)")
done
mapfile -t architectures < <(printf '%s\n' "${architectures[@]}" | sort -u)

cd "$repository"
for architecture in "${architectures[@]}"; do
    index=$dists/$component/binary-$architecture
    mkdir -p "$index"
    dpkg-scanpackages --arch "$architecture" --multiversion "$pool" /dev/null 2>/dev/null \
        >"$index/Packages"
    gzip -9nkf "$index/Packages"
    touch -d "@$epoch" "$index"/Packages*
done

# apt-ftparchive dates the Release by the clock: the date is set afterwards.
apt-ftparchive \
    -o APT::FTPArchive::Release::Origin=Skarvel \
    -o APT::FTPArchive::Release::Label=Skarvel \
    -o APT::FTPArchive::Release::Suite="$suite" \
    -o APT::FTPArchive::Release::Codename="$suite" \
    -o APT::FTPArchive::Release::Components="$component" \
    -o APT::FTPArchive::Release::Architectures="${architectures[*]}" \
    release "$dists" >"$dists/Release.made"
sed "s/^Date: .*/Date: $(LC_ALL=C date -u -R -d "@$epoch")/" "$dists/Release.made" >"$dists/Release"
rm "$dists/Release.made"

if [ -n "${SKARVEL_SIGNING_KEY:-}" ]; then
    sign_at "$epoch" --clearsign --output "$dists/InRelease" "$dists/Release"
    sign_at "$epoch" --detach-sign --armor --output "$dists/Release.gpg" "$dists/Release"
    gpg --batch --export "$SKARVEL_SIGNING_KEY" >skarvel-archive-keyring.gpg
fi
echo "apt-repository: suite $suite of $repository: ${architectures[*]}"
