#!/usr/bin/env bash
# Times one save of a generated ~100 MB classic-xref PDF, and of the same file with object
# streams and a cross-reference stream, (open, new title, incremental
# update, fsync) against `cp` followed by `sync` of the copy (the same durability) and
# a full rewrite by qpdf, in one run. Prints seconds, the ratio to cp+sync and peak RSS.
# Usage: bench/save.sh BUILD_DIR [SIZE_MB]
# With ENCRYPT set to what follows qpdf's --encrypt (for example ENCRYPT="'' owner 256 --"),
# the source is encrypted by qpdf first, with an empty user password, so the save encrypts too.
set -euo pipefail
build=${1:?usage: save.sh BUILD_DIR [SIZE_MB]}
size_mb=${2:-100}
save_once="$build/bin/save_once"
[ -x "$save_once" ] || { echo "missing $save_once (cmake --build $build --target save_once)" >&2; exit 1; }
command -v qpdf >/dev/null || { echo "qpdf is needed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/paravel-save-bench.XXXXXX")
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

# report MB [stream]: "stream" turns the source into one with object streams and a
# cross-reference stream (content streams left as they are), so the update writes a stream.
report() {
  local mb=$1 kind=${2:-table} in="$work/in-$1.pdf"
  make_pdf "$in" "$mb"
  if [ "$kind" = stream ]; then
    qpdf --object-streams=generate --compress-streams=n "$in" "$in.x" && mv "$in.x" "$in"
  fi
  if [ -n "${ENCRYPT:-}" ]; then
    eval qpdf --allow-weak-crypto --object-streams=disable --encrypt "$ENCRYPT" "'$in'" "'$in.encrypted'"
    mv "$in.encrypted" "$in"
  fi
  cat "$in" >/dev/null  # everyone starts from a warm page cache
  local ours cp qp
  ours=$(best_of_five "$save_once" "$in" "$work/out.pdf" x)
  cp=$(best_of_five sh -c "cp '$in' '$work/out.pdf' && sync '$work/out.pdf'")
  qp=$(best_of_five qpdf "$in" "$work/out.pdf")
  echo "source: $(du -m "$in" | cut -f1) MB, newest cross-reference section: $kind"
  printf '  %-12s %8.3f s  peak RSS %8s kB\n' "save_once" "${ours% *}" "${ours#* }"
  printf '  %-12s %8.3f s  peak RSS %8s kB\n' "cp + sync" "${cp% *}" "${cp#* }"
  printf '  %-12s %8.3f s  peak RSS %8s kB\n' "qpdf" "${qp% *}" "${qp#* }"
  awk -v a="${ours% *}" -v b="${cp% *}" -v c="${qp% *}" \
    'BEGIN { printf "  ratio save/cp+sync %.2f (target <= 1.2), save/qpdf %.3f\n", (b > 0 ? a / b : 0), (c > 0 ? a / c : 0) }'
  rm -f "$in"
}

# reflink MB: the same save with source and output on a loop-mounted XFS, where the copy
# shares the source's blocks, against cp + sync on this machine's own file system.
reflink() {
  local mb=$1 image="$work/xfs.img" mnt="$work/xfs"
  if [ "$(id -u)" != 0 ] || ! command -v mkfs.xfs >/dev/null; then
    echo "reflink case skipped: needs root and mkfs.xfs (Debian xfsprogs)"; return
  fi
  truncate -s "$((mb * 3 + 300))M" "$image" && mkfs.xfs -q -m reflink=1 "$image" && mkdir -p "$mnt"
  if ! mount -o loop "$image" "$mnt" 2>/dev/null; then
    echo "reflink case skipped: this machine cannot mount a loop device"; return
  fi
  trap 'umount "$work/xfs" 2>/dev/null; rm -rf "$work"' EXIT
  local in="$work/in-$mb.pdf"
  make_pdf "$in" "$mb"
  cp "$in" "$mnt/in.pdf" && sync
  cat "$in" "$mnt/in.pdf" >/dev/null
  local ours cp
  ours=$(best_of_five sh -c "rm -f '$mnt/out.pdf'; exec '$save_once' '$mnt/in.pdf' '$mnt/out.pdf' x")
  cp=$(best_of_five sh -c "cp '$in' '$work/out.pdf' && sync '$work/out.pdf'")
  echo "source: $(du -m "$in" | cut -f1) MB on XFS with reflinks, cp + sync on $(df -T "$work" | awk 'NR == 2 { print $2 }')"
  printf '  %-12s %8.3f s  peak RSS %8s kB\n' "save_once" "${ours% *}" "${ours#* }"
  printf '  %-12s %8.3f s  peak RSS %8s kB\n' "cp + sync" "${cp% *}" "${cp#* }"
  awk -v a="${ours% *}" -v b="${cp% *}" \
    'BEGIN { printf "  ratio save on XFS/cp+sync %.2f (target <= 0.1)\n", (b > 0 ? a / b : 0) }'
  umount "$mnt"
  rm -f "$in" "$image"
}

report "$((size_mb / 10))"
report "$size_mb"
report "$size_mb" stream
reflink "$size_mb"
