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

. "$(dirname "$0")/common.bash"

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
  ours=$(best_of 5 "$save_once" "$in" "$work/out.pdf" x)
  cp=$(best_of 5 sh -c "cp '$in' '$work/out.pdf' && sync '$work/out.pdf'")
  qp=$(best_of 5 qpdf "$in" "$work/out.pdf")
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
  ours=$(best_of 5 sh -c "rm -f '$mnt/out.pdf'; exec '$save_once' '$mnt/in.pdf' '$mnt/out.pdf' x")
  cp=$(best_of 5 sh -c "cp '$in' '$work/out.pdf' && sync '$work/out.pdf'")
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
