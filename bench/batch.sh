#!/usr/bin/env bash
# Files per second over 1,000 small PDFs, against ExifTool on the same files in the same run:
# reading every file's properties as JSON (show --json / exiftool -json) and setting the
# title in place (set --title / exiftool -overwrite_original -PDF:Title=). One process per
# tool for all files, so start-up counts once for each.
# Usage: bench/batch.sh BUILD_DIR [FILES]
set -euo pipefail
build=${1:?usage: batch.sh BUILD_DIR [FILES]}
count=${2:-1000}
cli="$build/bin/pdfparavel-cli"
[ -x "$cli" ] || { echo "missing $cli (cmake --build $build --target pdfparavel-cli)" >&2; exit 1; }
command -v exiftool >/dev/null || { echo "exiftool is needed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/paravel-batch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A two-page document with an information dictionary and view settings, classic xref table.
python3 - "$work/seed.pdf" <<'PY'
import sys
objects = [
    b"<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines /ViewerPreferences << /FitWindow true >> >>",
    b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
    b"<< /Title (Seed) /Author (Bench) /Producer (batch.sh) /CreationDate (D:20260101000000Z) >>",
]
out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for offset in offsets:
    out += b"%010d 00000 n \n" % offset
out += b"trailer\n<< /Size %d /Root 1 0 R /Info 5 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(sys.argv[1], "wb").write(out)
PY

fill() {
  rm -rf "$work/$1" && mkdir "$work/$1"
  for i in $(seq -w 1 "$count"); do cp "$work/seed.pdf" "$work/$1/f$i.pdf"; done
}

# Seconds taken by a command, its output thrown away.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

rate() { echo "scale=1; $count / $1" | bc -l; }
ratio() { echo "scale=1; $2 / $1" | bc -l; }

fill ours && fill theirs
show_ours=$(seconds "$cli" show --json -r "$work/ours")
show_theirs=$(seconds exiftool -json -r -ext pdf "$work/theirs")
set_ours=$(seconds "$cli" set -r "$work/ours" --title "New title")
set_theirs=$(seconds exiftool -q -overwrite_original -r -ext pdf -PDF:Title="New title" "$work/theirs")

printf "%-28s %10s %10s %8s\n" "task ($count files)" "paravel/s" "exiftool/s" "ratio"
printf "%-28s %10s %10s %8sx\n" "show --json" "$(rate "$show_ours")" "$(rate "$show_theirs")" "$(ratio "$show_ours" "$show_theirs")"
printf "%-28s %10s %10s %8sx\n" "set --title in place" "$(rate "$set_ours")" "$(rate "$set_theirs")" "$(ratio "$set_ours" "$set_theirs")"
