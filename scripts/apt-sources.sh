#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# This machine's apt entries for Debian's own archive, with the suites of its release renamed to
# another's, for a root of that release (or of this one, renamed to itself): what
# scripts/release-root.sh makes the other release's root from, what the fresh systems of the
# packaging test are made from, and where Qt for Windows's source comes from.
#
# usage: scripts/apt-sources.sh [--root DIR] [--source-packages] SUITE FOLDER
#
# Reads DIR's (by default this machine's) /etc/apt/sources.list, sources.list.d/*.list (one-line
# entries) and sources.list.d/*.sources (deb822 stanzas), and writes into FOLDER debian.list and
# debian.sources, each in the form its entries came in, naming each file it writes on standard
# output. Of each entry it keeps its options ([signed-by=…], arch=, Signed-By:, Architectures: …)
# and renames the suites of DIR's release (bookworm, bookworm-updates, bookworm-security …) to
# SUITE's; it leaves out commented and disabled entries, source-package entries (but with
# --source-packages, where it keeps those and makes every entry one), and, saying which and why
# on standard error, entries that are not Debian's archive (a vendor's repository, Raspberry Pi
# OS's own, a disc) and suites that are not of DIR's release. An entry is Debian's archive where
# apt's indices of it on DIR say that their origin is Debian, or where it is signed by Debian's
# archive keyring. Where nothing is left, it says what it read and what is needed, and exits 1.
set -euo pipefail

say() { echo "apt-sources: $*" >&2; }
usage() {
    echo "usage: scripts/apt-sources.sh [--root DIR] [--source-packages] SUITE FOLDER" >&2
    exit 2
}

root=/ types=deb
while (($#)); do
    case $1 in
    --root) (($# >= 2)) || usage; root=$2; shift 2 ;;
    --source-packages) types=deb-src; shift ;;
    -*) usage ;;
    *) break ;;
    esac
done
(($# == 2)) || usage
suite=$1 folder=$2
apt=${root%/}/etc/apt

host_suite=$(sed -n 's/^VERSION_CODENAME=["'\'']\{0,1\}\([a-z0-9-]*\).*/\1/p' \
    "${root%/}/etc/os-release" 2>/dev/null || true)
[ -n "$host_suite" ] || {
    say "${root%/}/etc/os-release names no release (VERSION_CODENAME): this is no Debian system"
    exit 1
}

# The sites whose indices apt has fetched say where they come from: a mirror or a proxy of
# Debian's archive is Debian's by its Release file's origin, whatever its address. Each site is
# named as apt names its index files: the address without its scheme, '/' made '_'.
indexed_sites() {
    local release
    for release in "${root%/}"/var/lib/apt/lists/*_dists_*Release; do
        [ -f "$release" ] || continue
        # A signed InRelease holds the fields after a line of its signature's header.
        [ -z "${1:-}" ] || grep -q "^Origin: $1\$" "$release" || continue
        release=${release##*/}
        echo "${release%%_dists_*}"
    done | sort -u | tr '\n' ' '
}

# Every sources file apt reads, the one-line ones first, as apt reads them.
sources_files() {
    [ ! -f "$apt/sources.list" ] || echo "$apt/sources.list"
    local file
    for file in "$apt"/sources.list.d/*.list "$apt"/sources.list.d/*.sources; do
        [ ! -f "$file" ] || echo "$file"
    done
}

mapfile -t files < <(sources_files)
mkdir -p "$folder"
list=$folder/debian.list sources=$folder/debian.sources
: >"$list"
: >"$sources"
status=3
if ((${#files[@]})); then
    status=0
    awk -v host="$host_suite" -v suite="$suite" -v types="$types" -v sites="$(indexed_sites Debian)" \
        -v indexed="$(indexed_sites)" \
        -v list="$list" -v sources="$sources" -f - "${files[@]}" <<'AWK' || status=$?
function say(what) { printf "apt-sources: %s\n", what > "/dev/stderr" }

# bookworm → trixie, bookworm-updates → trixie-updates …; "" for a suite of another release.
function renamed(name) {
    if (name == host) return suite
    if (index(name, host "-") == 1) {
        rest = substr(name, length(host) + 1)
        if (rest ~ /^-(updates|security|backports|backports-sloppy|proposed-updates)$/)
            return suite rest
    }
    return ""
}

function site(uri,    s) {
    s = uri
    sub(/^[a-zA-Z0-9+.-]*:(\/\/)?/, "", s)
    sub(/^[^\/@]*@/, "", s)
    sub(/\/+$/, "", s)
    gsub(/\//, "_", s)
    return s
}

function is_debian(uri, signed) {
    if (uri ~ /^(cdrom|file|copy):/) return 0
    if (site(uri) in debian) return 1
    return signed ~ /(^|[\/ ])debian-archive-keyring\.gpg$/
}

function why_not_debian(uri) {
    if (uri ~ /^cdrom:/) return "a disc, which the root cannot read"
    if (uri ~ /^(file|copy):/) return "a folder of this machine, which the root does not have"
    if (site(uri) in known)
        return "not Debian's archive (the origin of apt's indices of it is not Debian)"
    return "not known to be Debian's archive: apt has fetched no indices of it here and it is " \
        "not signed by Debian's keyring (if it is a mirror of Debian's, run sudo apt-get update)"
}

function leave_out(file, what, why) {
    say("left out " file ": " what ": " why)
}

# One-line entries: type [options] uri suite [component …].
function one_line(file, line,    type, options, rest, uri, name, n, words, i, renamed_name, signed) {
    sub(/#.*/, "", line)
    sub(/[ \t]+$/, "", line)
    if (line == "") return
    rest = line
    sub(/^[ \t]+/, "", rest)
    type = rest; sub(/[ \t].*/, "", type)
    rest = substr(rest, length(type) + 1); sub(/^[ \t]+/, "", rest)
    if (type != "deb" && type != "deb-src") { leave_out(file, line, "not an apt entry"); return }
    if (type == "deb-src" && types != "deb-src") return
    options = ""
    if (substr(rest, 1, 1) == "[") {
        options = substr(rest, 1, index(rest, "]"))
        rest = substr(rest, length(options) + 1); sub(/^[ \t]+/, "", rest)
    }
    # A disc's address holds its name in brackets, blanks and all.
    if (rest ~ /^cdrom:\[/) {
        uri = substr(rest, 1, index(rest, "]")); rest = substr(rest, length(uri) + 1)
        n = index(rest, " "); uri = uri substr(rest, 1, n ? n - 1 : length(rest))
        rest = n ? substr(rest, n + 1) : ""
    } else {
        uri = rest; sub(/[ \t].*/, "", uri)
        rest = substr(rest, length(uri) + 1)
    }
    sub(/^[ \t]+/, "", rest)
    n = split(rest, words, /[ \t]+/)
    name = words[1]
    signed = options
    sub(/.*signed-by=/, "", signed); sub(/[ \]].*/, "", signed)
    if (options !~ /signed-by=/) signed = ""
    if (!is_debian(uri, signed)) { leave_out(file, line, why_not_debian(uri)); return }
    renamed_name = renamed(name)
    if (renamed_name == "") {
        leave_out(file, line, "its suite " name " is not of Debian " host)
        return
    }
    printf "%s%s %s %s", types, options == "" ? "" : " " options, uri, renamed_name > list
    for (i = 2; i <= n; i++) printf " %s", words[i] > list
    printf "\n" > list
    kept++
}

# deb822 stanzas: fields in order, a field's continuation lines kept with it.
function field_named(wanted,    i) {
    for (i = 1; i <= fields; i++)
        if (tolower(field_name[i]) == wanted) return i
    return 0
}

function stanza(file,    i, n, words, kept_types, kept_uris, kept_suites, signed, e, v) {
    if (!fields) return
    e = field_named("enabled")
    if (e && tolower(field_value[e]) ~ /^[ \t]*no[ \t]*$/) { fields = 0; return }
    i = field_named("types")
    kept_types = ""
    n = split(i ? field_value[i] : "", words, /[ \t\n]+/)
    for (v = 1; v <= n; v++)
        if (words[v] == "deb" || (words[v] == "deb-src" && types == "deb-src")) kept_types = types
    if (kept_types == "") { fields = 0; return }
    i = field_named("signed-by")
    signed = i ? field_value[i] : ""
    gsub(/^[ \t]+|[ \t]+$/, "", signed)
    i = field_named("uris")
    kept_uris = ""
    n = split(i ? field_value[i] : "", words, /[ \t\n]+/)
    for (v = 1; v <= n; v++) {
        if (words[v] == "") continue
        if (is_debian(words[v], signed)) kept_uris = kept_uris " " words[v]
        else leave_out(file, "URIs: " words[v], why_not_debian(words[v]))
    }
    i = field_named("suites")
    kept_suites = ""
    n = split(i ? field_value[i] : "", words, /[ \t\n]+/)
    for (v = 1; v <= n && kept_uris != ""; v++) {
        if (words[v] == "") continue
        if (renamed(words[v]) != "") kept_suites = kept_suites " " renamed(words[v])
        else leave_out(file, "Suites: " words[v] " of" kept_uris,
                       "the suite is not of Debian " host)
    }
    if (kept_uris != "" && kept_suites != "") {
        for (i = 1; i <= fields; i++) {
            v = tolower(field_name[i])
            if (v == "types") printf "Types: %s\n", kept_types > sources
            else if (v == "uris") printf "URIs:%s\n", kept_uris > sources
            else if (v == "suites") printf "Suites:%s\n", kept_suites > sources
            else printf "%s:%s\n", field_name[i], field_value[i] > sources
        }
        printf "\n" > sources
        kept++
    }
    fields = 0
}

FNR == 1 {
    if (NR > 1 && deb822) stanza(previous)
    deb822 = FILENAME ~ /\.sources$/
    fields = 0
    previous = FILENAME
}
deb822 && /^#/ { next }
deb822 && /^[ \t]*$/ { stanza(FILENAME); next }
deb822 && /^[ \t]/ { if (fields) field_value[fields] = field_value[fields] "\n" $0; next }
deb822 {
    fields++
    field_name[fields] = substr($0, 1, index($0, ":") - 1)
    field_value[fields] = substr($0, index($0, ":") + 1)
    next
}
{ one_line(FILENAME, $0) }

BEGIN {
    split(sites, named, " "); for (i in named) debian[named[i]] = 1
    split(indexed, named, " "); for (i in named) known[named[i]] = 1
}
END { if (deb822) stanza(previous); exit kept ? 0 : 3 }
AWK
fi

if ((status == 3)); then
    rm -f "$list" "$sources"
    say "no apt entry of this machine names Debian's archive for ${host_suite}, which a root of" \
        "$suite is made from; read: ${files[*]:-nothing ($apt/sources.list and" \
        "$apt/sources.list.d/ hold no sources file)}. Add Debian's archive for $host_suite to" \
        "$apt/sources.list.d/debian.sources (Types: deb, URIs: your Debian mirror, Suites:" \
        "$host_suite $host_suite-updates, Components: main), run sudo apt-get update, and run" \
        "the command again."
    exit 1
fi
((status == 0)) || exit "$status"
for written in "$list" "$sources"; do
    if [ -s "$written" ]; then echo "$written"; else rm -f "$written"; fi
done
