#!/usr/bin/env bash
# debian_sources.sh FOLDER PACKAGE...: the source of each installed Debian package PACKAGE (a -dev
# package, say libpng-dev), at the version installed, unpacked with Debian's patches as
# FOLDER/SOURCE-VERSION; the folder's name, one a line, on standard output, in the order given.
#
# The page's build compiles zlib, libpng and giflib with Emscripten from these, so that its
# converter writes the bytes the native one writes. apt-get fetches them through the Debian
# archives this machine's apt already uses, with a source list, lists and cache of the script's
# own in FOLDER/apt (the system's apt state is left as it is): it checks the archive's signature
# (debian-archive-keyring) and each file's checksum against the signed index. An unpacked source
# is kept, and its downloads in FOLDER/downloads, so a rebuild fetches nothing.
set -euo pipefail

fail() {
    echo "debian_sources.sh: $*" >&2
    exit 1
}

[ $# -ge 2 ] || fail "usage: debian_sources.sh FOLDER PACKAGE..."
folder=$(mkdir -p "$1" && cd "$1" && pwd)
shift
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
apt_dir=$folder/apt
downloads=$folder/downloads

# SOURCE VERSION of each package, as dpkg has it installed.
declare -a wanted=()
for package in "$@"; do
    line=$(dpkg-query -W -f='${db:Status-Status} ${source:Package} ${source:Version}' "$package" 2>/dev/null) ||
        fail "$package is not installed: its source is taken at the version installed (apt-get install $package)"
    read -r status source version <<<"$line"
    [ "$status" = installed ] ||
        fail "$package is not installed: its source is taken at the version installed (apt-get install $package)"
    wanted+=("$source $version")
done

# Every source not yet unpacked.
declare -a missing=()
for entry in "${wanted[@]}"; do
    read -r source version <<<"$entry"
    [ -e "$folder/$source-${version#*:}/.unpacked" ] || missing+=("$entry")
done

apt_get() {
    # As root, apt would download as its own unprivileged user, who cannot write the build folder.
    local sandbox=()
    [ "$(id -u)" -ne 0 ] || sandbox=(-o APT::Sandbox::User=root)
    apt-get -q -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null \
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
        -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o Acquire::Languages=none \
        "${sandbox[@]}" "$@"
}

if [ ${#missing[@]} -gt 0 ]; then
    [ -r "$keyring" ] || fail "no $keyring to check the archive's signature (apt-get install debian-archive-keyring)"
    command -v dpkg-source >/dev/null || fail "no dpkg-source to unpack the sources (apt-get install dpkg-dev)"
    # The Debian archives apt knows, as source archives (apt's fields, not the shell's).
    # shellcheck disable=SC2016
    archives=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
        'Created-By: Packages' 'Origin: Debian' | sort -u)
    [ -n "$archives" ] || fail "apt knows no Debian archive yet (apt-get update)"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$downloads"
    while read -r uri release component; do
        echo "deb-src [signed-by=$keyring] $uri $release $component"
    done <<<"$archives" >"$apt_dir/sources.list"
    apt_get update --error-on=any >&2 || fail "the Debian archives' source lists could not be fetched (see above)"
    for entry in "${missing[@]}"; do
        read -r source version <<<"$entry"
        (cd "$downloads" && apt_get source --download-only "$source=$version" >&2) ||
            fail "the source of $source $version could not be fetched from the Debian archives; if a newer" \
                "version replaced it there, upgrade the installed one (apt-get install --only-upgrade)"
        name=$source-${version#*:}
        rm -rf "${downloads:?}/$name" "${folder:?}/$name"
        # apt-get has checked every file against the archive's signed index; the .dsc's own
        # signature is a developer's, whose keyring (debian-keyring) is not needed for that.
        # Unpacked beside the downloads, where dpkg-source keeps its link to the upstream tarball.
        dpkg-source --no-check -x "$downloads/${source}_${version#*:}.dsc" "$downloads/$name" >&2 ||
            fail "the source of $source $version could not be unpacked"
        touch "$downloads/$name/.unpacked"
        mv "$downloads/$name" "$folder/$name"
    done
fi

for entry in "${wanted[@]}"; do
    read -r source version <<<"$entry"
    echo "$folder/$source-${version#*:}"
done
