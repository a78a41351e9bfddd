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

. "$(dirname "$0")/common.bash"

in="$work/in.pdf"
make_pdf "$in" "$size_mb"
cat "$in" >/dev/null  # everyone starts from a warm page cache
ours=$(best_of 3 "$cli" set "$in" -o "$work/out.pdf" --title x --rewrite)
qp=$(best_of 3 qpdf "$in" "$work/out.pdf")
same=$(best_of 3 qpdf --compress-streams=n --decode-level=none "$in" "$work/out.pdf")
echo "source: $(du -m "$in" | cut -f1) MB"
printf '  %-28s %8.3f s  peak RSS %8s kB\n' "set --rewrite" "${ours% *}" "${ours#* }"
printf '  %-28s %8.3f s  peak RSS %8s kB\n' "qpdf in out" "${qp% *}" "${qp#* }"
printf '  %-28s %8.3f s  peak RSS %8s kB\n' "qpdf, streams as they are" "${same% *}" "${same#* }"
awk -v a="${ours% *}" -v b="${qp% *}" -v c="${same% *}" \
  'BEGIN { printf "  ratio rewrite/qpdf %.2f (target <= 1.1), rewrite/qpdf with streams as they are %.2f\n", (b > 0 ? a / b : 0), (c > 0 ? a / c : 0) }'
