#!/usr/bin/env bash
# Checks the Debian package as a user meets it: its file list and control data, lintian, the
# desktop entry, the man pages; then the programs extracted from it into a scratch root, with a
# scripted session in a scratch folder. The converter and its man page are expected when they
# were built. Run by `make test-package` after `make deb`.
# Usage: package_test.sh PACKAGE_FOLDER BUILD_FOLDER
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
package_folder=$(realpath "$1")
build=$(realpath "$2")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
architecture=$(dpkg --print-architecture)
deb=$package_folder/nubrix_${version}_${architecture}.deb
[ -f "$deb" ] || { echo "FAIL: no package $deb"; exit 1; }
echo "checking $deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

with_converter=false
[ -x "$build/nubrix-convert" ] && with_converter=true
man_pages=(nubrix)
[ -f "$source_dir/docs/nubrix-convert.1" ] && man_pages+=(nubrix-convert)

# The files, each with its owner and mode; nothing else.
{
  echo "-rwxr-xr-x ./usr/bin/nubrix"
  $with_converter && echo "-rwxr-xr-x ./usr/bin/nubrix-convert"
  for page in "${man_pages[@]}"; do echo "-rw-r--r-- ./usr/share/man/man1/$page.1.gz"; done
  for file in README.md copyright changelog.gz docs/BENCHMARKS.md docs/drawing.png docs/screenshot.png \
    docs/web_screenshot.png; do
    echo "-rw-r--r-- ./usr/share/doc/nubrix/$file"
  done
  echo "-rw-r--r-- ./usr/share/applications/nubrix.desktop"
  echo "-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/nubrix.png"
  echo "-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/nubrix.png"
} | sort >"$work/expected"
dpkg-deb -c "$deb" >"$work/listing"
awk '$1 !~ /^d/ { print $1, $6 }' "$work/listing" | sort >"$work/actual"
diff -u "$work/expected" "$work/actual" >"$work/difference" || fail "package files differ: $(cat "$work/difference")"
awk '$2 != "root/root" { print }' "$work/listing" | grep -q . && fail "files not owned by root: $(awk '$2 != "root/root"' "$work/listing")"

# Control data.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = nubrix ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$architecture" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = graphics ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
field Description | head -1 | grep -q "one-bit pictures of 96 x 64 pixels" || fail "Description: $(field Description | head -1)"
depends=$(field Depends)
for library in libc6 libsdl2-2.0-0 libpng16-16 libgif7 libstdc++6; do
  [[ ", $depends," == *", $library "* ]] || fail "Depends lacks $library: $depends"
done

# lintian: no error (the exit status); its warnings are shown.
lintian --fail-on error "$deb" >"$work/lintian" 2>&1 || fail "lintian: $(cat "$work/lintian")"
grep -v "running with root privileges" "$work/lintian" || true

dpkg-deb -x "$deb" "$work/root"
root=$work/root

desktop=$root/usr/share/applications/nubrix.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refused the entry"
for line in "Exec=nubrix --desktop" Icon=nubrix Terminal=true; do
  grep -qx "$line" "$desktop" || fail "the desktop entry lacks $line"
done
for size in 48 256; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/nubrix.png
  file "$icon" | grep -q "PNG image data, $size x $size," || fail "the ${size}x$size icon is not a $size x $size PNG"
  # Lit pixels on a transparent background: a menu of any colour shows through.
  verdict=$(python3 - "$icon" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
pos, chunks = 8, {}
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    chunks[kind] = chunks.get(kind, b"") + data[pos + 8:pos + 8 + length]
    pos += 12 + length
width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
if colour != 3 or depth > 8:
    sys.exit(print(f"colour type {colour}, depth {depth}: not a palette"))
alpha = list(chunks.get(b"tRNS", b"")) + [255] * 256
stride = (width * depth + 7) // 8
raw, previous, indices = zlib.decompress(chunks[b"IDAT"]), bytearray(stride), []
for y in range(height):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        left, up, corner = line[i - 1] if i else 0, previous[i], previous[i - 1] if i else 0
        p = left + up - corner
        guess = [0, left, up, (left + up) // 2,
                 min((left, up, corner), key=lambda v: (abs(p - v), [left, up, corner].index(v)))][kind]
        line[i] = (line[i] + guess) & 255
    previous = line
    indices += [(line[x * depth // 8] >> (8 - depth - x * depth % 8)) & ((1 << depth) - 1) for x in range(width)]
shown = [alpha[i] for i in indices]
if shown[0] or shown[-1]:
    print("the corners are not transparent")
elif not any(a == 255 for a in shown) or any(0 < a < 255 for a in shown):
    print("no opaque lit pixels, or half-transparent ones")
else:
    print("ok")
PY
)
  [ "$verdict" = ok ] || fail "the ${size}x$size icon: $verdict"
done

# Every relative link of an installed document leads to an installed file.
while read -r document; do
  grep -o '](\([^)]*\))' "$document" | sed 's/^](\(.*\))$/\1/; s/#.*//' | while read -r target; do
    case $target in ''|*://*|mailto:*) continue ;; esac
    [ -e "$(dirname "$document")/$target" ] || echo "${document#"$root"} links to $target"
  done
done < <(find "$root/usr/share/doc" -name '*.md') >"$work/broken_links"
[ -s "$work/broken_links" ] && fail "links that lead nowhere: $(cat "$work/broken_links")"

zcat "$root/usr/share/doc/nubrix/changelog.gz" | head -1 | grep -q "^nubrix ($version) " ||
  fail "the changelog's first entry is not version $version"

for page in "${man_pages[@]}"; do
  path=$root/usr/share/man/man1/$page.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$path" 2>&1 >"$work/$page.txt")
  [ -z "$warnings" ] || fail "man --warnings $page: $warnings"
  grep -q "^NAME" "$work/$page.txt" || fail "the $page man page shows no NAME section"
done

# The extracted programs.
export SDL_VIDEODRIVER=dummy
[ "$("$root/usr/bin/nubrix" --version)" = "nubrix $version" ] || fail "nubrix --version: $("$root/usr/bin/nubrix" --version 2>&1)"
if $with_converter; then
  "$root/usr/bin/nubrix-convert" --help >"$work/convert-help" 2>&1 || fail "nubrix-convert --help exits $?"
  grep -q "nubrix-convert" "$work/convert-help" || fail "nubrix-convert --help: $(cat "$work/convert-help")"
fi

# A scripted session in a scratch folder: a 6 x 6 square drawn, filled and saved as BOX.
mkdir "$work/session"
(cd "$work/session" &&
  printf '\rMMMMMPPPPPKKKKKHHHHH\rMPF\x1bSbox\r\x1bQ' | "$root/usr/bin/nubrix" >/dev/null 2>&1) ||
  fail "the scripted session ended with $?"
expected_bitmap=$(for row in $(seq 0 63); do
  if [ "$row" -lt 6 ]; then printf 'fc'; else printf '00'; fi
  printf '0000000000000000000000'
done)
[ "$(od -An -v -tx1 "$work/session/BOX.BIN" 2>/dev/null | tr -d ' \n')" = "$expected_bitmap" ] ||
  fail "BOX.BIN does not hold the 6 x 6 square"
listing_line=$'.DB $FC,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00\r'
if [ "$(head -1 "$work/session/BOX.INC" 2>/dev/null)" != "$listing_line" ] ||
  [ "$(grep -c $'^\\.DB .*\r$' "$work/session/BOX.INC")" != 64 ]; then
  fail "BOX.INC is not the 64-line listing"
fi
[ "$(ls "$work/session")" = "$(printf 'BOX.BIN\nBOX.INC')" ] || fail "the session left $(ls "$work/session")"

# The icon's bitmap is what its key script draws.
mkdir "$work/icon"
(cd "$work/icon" && "$root/usr/bin/nubrix" <"$source_dir/data/icons/nubrix-icon.keys" >/dev/null 2>&1)
cmp -s "$work/icon/NUBRIX.BIN" "$source_dir/data/icons/NUBRIX.BIN" ||
  fail "data/icons/NUBRIX.BIN is not what nubrix-icon.keys draws (run tools/make_icons.sh)"

if [ "$failures" = 0 ]; then echo "package test: all checks passed"; else echo "package test: $failures failed"; fi
[ "$failures" = 0 ]
