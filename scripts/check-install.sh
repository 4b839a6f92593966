#!/usr/bin/env bash
# Installs a configured build into a temporary prefix and checks what a packager gets: the program
# in bin/ that starts and closes from there, a valid desktop entry, the icons in the hicolor theme
# and a valid AppStream file.
#   scripts/check-install.sh BUILD_DIR     (needs an X display for the start)
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")" && pwd)"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "check-install: $1" >&2; exit 1; }
[ -x "$prefix/bin/halvorine-vivuvoz" ] || fail "no bin/halvorine-vivuvoz"
desktop="$prefix/share/applications/halvorine-vivuvoz.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
desktop-file-validate "$desktop" || fail "desktop entry not valid"
for size in 16 24 32 48 64 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/halvorine-vivuvoz.png"
  [ -f "$icon" ] || fail "no $size px icon"
  file "$icon" | grep -q "PNG image data, $size x $size," || fail "$icon is not a $size x $size PNG"
done
metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no AppStream file"
# --no-net: the URLs in it are not fetched (tests stay off the network).
appstreamcli validate --no-net "${metainfo[0]}" || fail "AppStream file not valid"
# From a folder outside the source and build trees, so nothing is found by accident.
(cd "$prefix" && "$here/start-and-close.sh" "$prefix/bin/halvorine-vivuvoz") || fail "the installed program did not start and close"
echo "check-install: installed into a prefix, files valid, program starts from there"
