#!/usr/bin/env bash
# Times opening a large classic-xref PDF and listing its pages against `qpdf --show-npages`
# and pdfinfo on the same files, in one run: 20,000 and 2,000 pages, and the 20,000 pages
# with object streams and a cross-reference stream, and without any cross-reference table. Prints the median wall time and the
# processor time per run, each with its ratio (target: at most 0.5), and the peak resident
# memory beside the file size.
# `qpdf --show-npages` prints the page tree root's /Count and reads no page (a file whose /Count
# says 7 over one page gets 7), while ours walks the whole tree to list every page; so the stream
# file, where the pages lie in object streams that must all be inflated for that walk, is also
# timed against qpdf doing the same walk (its JSON page list).
# Usage: bench/reader.sh BUILD_DIR [REPETITIONS]
set -euo pipefail
build=${1:?usage: reader.sh BUILD_DIR [REPETITIONS]}
repetitions=${2:-9}
generator="$build/bin/make_big_pdf"
[ -x "$generator" ] || { echo "missing $generator (cmake --build $build --target make_big_pdf)" >&2; exit 1; }
command -v qpdf >/dev/null || { echo "qpdf is needed" >&2; exit 1; }
command -v pdfinfo >/dev/null || { echo "pdfinfo is needed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 1; }
mkdir -p "$build/bench"

# The whole CLI when it runs; otherwise the reader alone (open and page list).
ours_for() {
  local cli="$build/bin/pdfparavel-cli"
  if [ -x "$cli" ] && "$cli" show --json "$1" >/dev/null 2>&1; then
    echo "$cli show --json"
  elif [ -x "$build/bin/reader_open_pages" ]; then
    echo "$build/bin/reader_open_pages"
  else
    echo "neither $cli nor $build/bin/reader_open_pages runs" >&2
    exit 1
  fi
}

# Median wall time in milliseconds of a command over the repetitions.
median_ms() {
  local times=() start end
  for _ in $(seq "$repetitions"); do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'
}

# Processor time (user and system) in milliseconds per run, over all repetitions at once:
# unlike wall time it does not grow when other work shares the machine.
cpu_ms() {
  /usr/bin/time -f '%U %S' bash -c 'for _ in $(seq "$0"); do "$@" >/dev/null; done' "$repetitions" "$@" 2>&1 |
    tail -n 1 | awk -v n="$repetitions" '{ printf "%.1f", ($1 + $2) * 1000 / n }'
}

peak_kb() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

echo "median wall time and processor time per run over $repetitions runs; peak resident memory"
printf '%-13s %8s  %-26s %8s %8s %6s %8s %6s %8s %8s %6s %8s %8s\n' pages "file KB" ours "wall ms" "qpdf ms" ratio \
  "pdfinfo" ratio "cpu ms" "qpdf ms" ratio "peak KB" "qpdf KB"
# qpdf exits with 3 when it had to warn (a rebuilt table); the page count is still its answer.
# A script, not a function, so that /usr/bin/time can run it too.
qpdf_npages="$build/bench/qpdf_npages.sh"
printf '#!/bin/sh\nqpdf --show-npages "$1" 2>/dev/null || [ $? = 3 ]\n' >"$qpdf_npages"
chmod +x "$qpdf_npages"

# "-stream": the same file turned by qpdf into object streams with a cross-reference stream.
# "-rebuilt": the same file without its cross-reference table, so that every reader rebuilds it
# by scanning the file (linear in the file's size).
for case in 20000 2000 20000-stream 20000-rebuilt; do
  pages=${case%-*}
  file="$build/bench/pages-$case.pdf"
  "$generator" "$file" --pages "$pages"
  if [ "$case" = "$pages-stream" ]; then
    qpdf --object-streams=generate "$file" "$file.x" && mv "$file.x" "$file"
  elif [ "$case" = "$pages-rebuilt" ]; then
    table=$(grep -a -b -o '^xref$' "$file" | tail -n 1 | cut -d: -f1)
    trailer=$(grep -a -b -o '^trailer' "$file" | tail -n 1 | cut -d: -f1)
    { head -c "$table" "$file"; tail -c +"$((trailer + 1))" "$file"; } >"$file.x" && mv "$file.x" "$file"
  fi
  read -r -a ours <<<"$(ours_for "$file")"
  qpdf=("$qpdf_npages")
  ours_wall=$(median_ms "${ours[@]}" "$file")
  qpdf_wall=$(median_ms "${qpdf[@]}" "$file")
  pdfinfo_wall=$(median_ms pdfinfo "$file")
  ours_cpu=$(cpu_ms "${ours[@]}" "$file")
  qpdf_cpu=$(cpu_ms "${qpdf[@]}" "$file")
  printf '%-13s %8s  %-26s %8s %8s %6s %8s %6s %8s %8s %6s %8s %8s\n' "$case" "$(( $(stat -c %s "$file") / 1024 ))" \
    "$(basename "${ours[0]}") ${ours[*]:1}" "$ours_wall" "$qpdf_wall" "$(ratio "$ours_wall" "$qpdf_wall")" \
    "$pdfinfo_wall" "$(ratio "$ours_wall" "$pdfinfo_wall")" \
    "$ours_cpu" "$qpdf_cpu" "$(ratio "$ours_cpu" "$qpdf_cpu")" \
    "$(peak_kb "${ours[@]}" "$file")" "$(peak_kb "${qpdf[@]}" "$file")"
done

# The same job on the stream file: every page of the tree listed.
file="$build/bench/pages-20000-stream.pdf"
read -r -a ours <<<"$(ours_for "$file")"
ours_wall=$(median_ms "${ours[@]}" "$file")
qpdf_wall=$(median_ms qpdf --json=2 --json-key=pages "$file")
echo
echo "every page listed, 20000-stream: ours $ours_wall ms, qpdf --json=2 --json-key=pages $qpdf_wall ms," \
  "ratio $(ratio "$ours_wall" "$qpdf_wall")"
