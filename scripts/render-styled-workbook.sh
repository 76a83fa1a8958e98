#!/usr/bin/env bash
# Writes the styled workbook with BUILD_DIR/bin/write-styled-workbook, prints its first sheet
# ("Styles") to PDF with LibreOffice headless, and turns the first page into PICTURE.png with
# pdftoppm, trimmed to the cells and a small margin, without the timestamps PNG files carry.
# Not part of the test command: the picture depends on the installed LibreOffice and fonts.
#
# Usage: scripts/render-styled-workbook.sh [BUILD_DIR [PICTURE]]   (defaults: build, docs/styled-workbook.png)
# Needs soffice (libreoffice-calc), pdftoppm (poppler-utils) and ImageMagick's convert.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
source scripts/private-home.sh
build_dir=${1:-build}
picture=${2:-docs/styled-workbook.png}
writer=$build_dir/bin/write-styled-workbook

fail() { echo "render-styled-workbook: $*" >&2; exit 1; }
[ -x "$writer" ] || fail "$writer not found (build it with -DFOLHARO_BUILD_TESTS=ON first)"
for program in soffice pdftoppm convert; do
  command -v "$program" >/dev/null || fail "$program not found (scripts/install-deps.sh test installs it)"
done

private=$(mktemp -d "${TMPDIR:-/tmp}/folharo-render.XXXXXX")
trap 'rm -rf "$private"' EXIT
use_private_home "$private"

"$writer" "$private/styled-workbook.xls"
# The PDF export prints every sheet; the first page is the first sheet's.
soffice --headless --norestore "-env:UserInstallation=file://$private/profile" \
  --convert-to pdf --outdir "$private" "$private/styled-workbook.xls" >/dev/null 2>&1 ||
  fail "soffice could not print the workbook to PDF"
[ -f "$private/styled-workbook.pdf" ] || fail "soffice wrote no PDF"
pdftoppm -f 1 -l 1 -r 150 -png "$private/styled-workbook.pdf" "$private/page"
page=$(ls "$private"/page*.png)
convert "$page" -trim -bordercolor white -border 16 -strip "$picture"
echo "render-styled-workbook: wrote $picture ($(identify -format '%wx%h' "$picture"))"
