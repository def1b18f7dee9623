#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Raises the version in one step: the version users see (1.01), the file version it maps to
# (1.1.0.0), the release date, and their entries in NEWS.md and debian/changelog. Commit the
# change, then `scripts/dev.sh release` makes the release of it.
#
# usage: scripts/new-version.sh VERSION "what it brings" [YYYY-MM-DD]
#
# VERSION is the major version, a point and two digits of the minor one: 1.01 is file version
# 1.1.0.0, 1.10 is 1.10.0.0, 2.00 is 2.0.0.0, and back (the last two parts stay 0), so that each
# shown version names one file version. It must be above the present one. The date is today's
# (UTC) where none is given.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

fail() {
    echo "new-version: $*" >&2
    exit 2
}
(($# == 2 || $# == 3)) || fail 'usage: scripts/new-version.sh VERSION "what it brings" [YYYY-MM-DD]'
shown=$1 news=$2 date=${3:-$(date -u +%F)}
[[ $shown =~ ^([1-9][0-9]*|0)\.([0-9][0-9])$ ]] \
    || fail "$shown is not a version as users see it: a major version, a point, two digits (1.01)"
major=${BASH_REMATCH[1]} minor=$((10#${BASH_REMATCH[2]}))
version=$major.$minor.0.0
if ! [[ $date =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] \
    || ! stamp=$(LC_ALL=C date -u -R -d "$date 12:00" 2>/dev/null); then
    fail "$date is not a date as YYYY-MM-DD"
fi
if [ -z "$news" ] || [[ $news == *$'\n'* ]]; then
    fail "say in one line what the version brings"
fi

present=$(sed -n 's/^    VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)
[ -n "$present" ] || fail "CMakeLists.txt holds no project VERSION line"
if [ "$present" = "$version" ] \
    || [ "$(printf '%s\n' "$present" "$version" | sort -V | tail -1)" != "$version" ]; then
    fail "$shown ($version) is not above $present"
fi

sed -i -e "s/^    VERSION $present\$/    VERSION $version/" \
    -e "s/^set(SKARVEL_DISPLAY_VERSION \"[^\"]*\")\$/set(SKARVEL_DISPLAY_VERSION \"$shown\")/" \
    -e "s/^set(SKARVEL_RELEASE_DATE \"[^\"]*\")\$/set(SKARVEL_RELEASE_DATE \"$date\")/" \
    CMakeLists.txt

# The newest first, below NEWS.md's opening paragraph.
entry="## $shown ($version), $date"$'\n\n'"- $news"$'\n'
awk -v entry="$entry" '!done && /^## / { print entry; done = 1 } { print }' NEWS.md >NEWS.md.new
mv NEWS.md.new NEWS.md

maintainer=$(sed -n 's/^ -- \(.*>\)  .*/\1/p' debian/changelog | head -1)
{
    printf 'skarvel (%s-1) unstable; urgency=medium\n\n  * %s\n\n -- %s  %s\n\n' \
        "$version" "$news" "$maintainer" "$stamp"
    cat debian/changelog
} >debian/changelog.new
mv debian/changelog.new debian/changelog
# A second version is no initial upload: lintian no longer asks which bugs it closes.
sed -i '/initial upload\|initial-upload-closes-no-bugs\|no ITP bug/d' \
    debian/skarvel.lintian-overrides

echo "new-version: $shown (file version $version, $date) in CMakeLists.txt, NEWS.md and" \
    "debian/changelog; commit them, then scripts/dev.sh release"
