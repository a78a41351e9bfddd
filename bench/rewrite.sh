#!/usr/bin/env bash
# Times set --rewrite (the incremental update, the rewrite through libqpdf, the read-back
# check) of a generated ~100 MB PDF against `qpdf in.pdf out.pdf` and against qpdf copying the
# stream data as it stands (the same rewrite without our update and check), in one run.
# Prints seconds, peak RSS and the ratios (target: rewrite <= 1.1 x qpdf).
# Usage: bench/rewrite.sh BUILD_DIR [SIZE_MB]
set -euo pipefail
build=${1:?usage: rewrite.sh BUILD_DIR [SIZE_MB]}
size_mb=${2:-100}
cli="$build/bin/pdfparavel-cli"
[ -x "$cli" ] || { echo "missing $cli (cmake --build $build --target pdfparavel-cli)" >&2; exit 1; }
command -v qpdf >/dev/null || { echo "qpdf is needed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/paravel-rewrite-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A document whose pages carry incompressible content streams, classic xref table.
make_pdf() {
  python3 - "$1" "$2" <<'PY'
import os, sys
out, mb = sys.argv[1], int(sys.argv[2])
pages = max(1, mb * 10)              # about 100 KB per page
chunk = os.urandom(100 * 1024).hex()[: 100 * 1024].encode()
offsets = {}
with open(out, "wb") as f:
    def obj(n, body):
        offsets[n] = f.tell()
        f.write(b"%d 0 obj\n" % n + body + b"\nendobj\n")
    f.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    kids = b" ".join(b"%d 0 R" % (3 + 2 * i) for i in range(pages))
    obj(2, b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % pages)
    for i in range(pages):
        page, content = 3 + 2 * i, 4 + 2 * i
        obj(page, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R >>" % content)
        data = b"% " + chunk + b"\n"
        obj(content, b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")
    info = 3 + 2 * pages
    obj(info, b"<< /Title (Big) /Producer (bench) >>")
    xref = f.tell()
    f.write(b"xref\n0 %d\n0000000000 65535 f \n" % (info + 1))
    for n in range(1, info + 1):
        f.write(b"%010d 00000 n \n" % offsets[n])
    f.write(b"trailer\n<< /Size %d /Root 1 0 R /Info %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (info + 1, info, xref))
PY
}

# Runs a command under /usr/bin/time; prints "seconds peak_kb", the seconds to the
# millisecond (time's own figure has only ten).
measure() {
  local log="$work/time.log" start end
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$log" "$@" >/dev/null
  end=$(date +%s%N)
  echo "$(echo "scale=3; ($end - $start) / 1000000000" | bc -l) $(cat "$log")"
}

best_of_five() {
  local best="" line
  for _ in 1 2 3 4 5; do
    rm -f "$work/out.pdf"
    line=$(measure "$@")
    if [ -z "$best" ] || awk -v a="${line% *}" -v b="${best% *}" 'BEGIN { exit !(a < b) }'; then best=$line; fi
  done
  echo "$best"
}

best_of_three() {
  local best="" line
  for _ in 1 2 3; do
    rm -f "$work/out.pdf"
    line=$(measure "$@")
    if [ -z "$best" ] || awk -v a="${line% *}" -v b="${best% *}" 'BEGIN { exit !(a < b) }'; then best=$line; fi
  done
  echo "$best"
}

in="$work/in.pdf"
make_pdf "$in" "$size_mb"
cat "$in" >/dev/null  # everyone starts from a warm page cache
ours=$(best_of_three "$cli" set "$in" -o "$work/out.pdf" --title x --rewrite)
qp=$(best_of_three qpdf "$in" "$work/out.pdf")
same=$(best_of_three qpdf --compress-streams=n --decode-level=none "$in" "$work/out.pdf")
echo "source: $(du -m "$in" | cut -f1) MB"
printf '  %-28s %8.3f s  peak RSS %8s kB\n' "set --rewrite" "${ours% *}" "${ours#* }"
printf '  %-28s %8.3f s  peak RSS %8s kB\n' "qpdf in out" "${qp% *}" "${qp#* }"
printf '  %-28s %8.3f s  peak RSS %8s kB\n' "qpdf, streams as they are" "${same% *}" "${same#* }"
awk -v a="${ours% *}" -v b="${qp% *}" -v c="${same% *}" \
  'BEGIN { printf "  ratio rewrite/qpdf %.2f (target <= 1.1), rewrite/qpdf with streams as they are %.2f\n", (b > 0 ? a / b : 0), (c > 0 ? a / c : 0) }'
