#!/usr/bin/env bash
# Times `revisions --json` and `show --history --json` on a small document after 1,000 and
# after 10,000 incremental updates (each a new information object and an XMP packet in a
# new catalog, classic xref tables), and prints the seconds, the peak resident memory and
# the ratio of the two sizes: linear work gives about 10 (target: 10,000 updates well under
# a second). The reports are written revision by revision, so the peak memory at 8,000 updates
# stays near the one at 1,000 (it is printed for both).
# Usage: bench/revisions.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?usage: revisions.sh BUILD_DIR [RUNS]}
runs=${2:-3}
cli="$build/bin/pdfparavel-cli"
[ -x "$cli" ] || { echo "missing $cli (cmake --build $build --target pdfparavel-cli)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/paravel-revisions-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/common.bash"

# make_updates OUT N: a one-page document and N updates after it.
make_updates() {
  python3 - "$1" "$2" <<'PY'
import sys
out, count = sys.argv[1], int(sys.argv[2])
data, offsets = bytearray(), {}
def obj(number, body):
    offsets[number] = len(data)
    data.extend(b"%d 0 obj\n" % number + body + b"\nendobj\n")
def section(numbers, trailer):
    at = len(data)
    data.extend(b"xref\n0 1\n0000000000 65535 f \n")
    for n in sorted(numbers):
        data.extend(b"%d 1\n%010d 00000 n \n" % (n, offsets[n]))
    data.extend(b"trailer\n<< " + trailer + b" >>\nstartxref\n%d\n%%%%EOF\n" % at)
    return at
data.extend(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
obj(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
obj(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
obj(4, b"<< /Title (Revision 0) /Producer (bench) >>")
previous, size = section([1, 2, 3, 4], b"/Size 5 /Root 1 0 R /Info 4 0 R"), 5
for i in range(1, count + 1):
    info, metadata = size, size + 1
    size += 2
    obj(info, b"<< /Title (Revision %d) /Author (Author %d) /Producer (bench) >>" % (i, i))
    packet = (b'<?xpacket begin="\xef\xbb\xbf" id="W5M0MpCehiHzreSzNTczkc9d"?>'
              b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
              b'<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title><rdf:Alt>'
              b'<rdf:li xml:lang="x-default">Revision %d</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF>'
              b'</x:xmpmeta><?xpacket end="w"?>' % i)
    obj(metadata, b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n" % len(packet) + packet + b"\nendstream")
    obj(1, b"<< /Type /Catalog /Pages 2 0 R /Metadata %d 0 R >>" % metadata)
    previous = section([1, info, metadata], b"/Size %d /Root 1 0 R /Info %d 0 R /Prev %d" % (size, info, previous))
open(out, "wb").write(data)
PY
}

declare -A seconds peaks
for updates in 1000 8000 10000; do
  in="$work/updates-$updates.pdf"
  make_updates "$in" "$updates"
  cat "$in" >/dev/null
  for command in revisions "show --history"; do
    # shellcheck disable=SC2086
    line=$(best_of "$runs" "$cli" $command --json "$in")
    seconds["$command $updates"]=${line% *}
    peaks["$command $updates"]=${line#* }
    printf '%-16s %6d updates (%5d kB file) %8.3f s  peak RSS %8s kB\n' "$command" "$updates" \
      "$(( $(stat -c %s "$in") / 1024 ))" "${line% *}" "${line#* }"
  done
done
for command in revisions "show --history"; do
  awk -v a="${seconds["$command 1000"]}" -v b="${seconds["$command 10000"]}" -v c="$command" \
    'BEGIN { printf "%-16s 10,000 / 1,000 updates: %.1f times the time (linear: about 10)\n", c, (a > 0 ? b / a : 0) }'
  printf '%-16s peak RSS %s kB at 1,000 updates, %s kB at 8,000 (flat: about the same)\n' "$command" \
    "${peaks["$command 1000"]}" "${peaks["$command 8000"]}"
done
