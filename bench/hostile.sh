#!/usr/bin/env bash
# Peak resident memory of the command line on hostile inputs, each generated here (nothing
# big is stored): an XMP packet nested 200,000 elements deep, a compressed XMP packet that
# inflates to 63 MB, an object stream that inflates to 300 MB, a flat page tree of 1,000,000
# pages, cross-reference streams in 8 MB files claiming millions of entries (far more than the
# file holds, and as many as it may), and --from-json given a 1 GB file (sparse) and one nested 5,000,000 deep. Prints the
# exit status, the seconds, the peak in kB and whether it stays within 64 MB (the target).
# Usage: bench/hostile.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: hostile.sh BUILD_DIR}
cli="$build/bin/pdfparavel-cli"
[ -x "$cli" ] || { echo "missing $cli (cmake --build $build --target pdfparavel-cli)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/paravel-hostile-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import os, sys, zlib
work = sys.argv[1]
def document(objects, version=b"1.5"):
    out, offsets = bytearray(b"%PDF-" + version + b"\n%\xe2\xe3\xcf\xd3\n"), {}
    for number, body in objects:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    size, at = max(offsets) + 1, len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for number in range(1, size):
        out += b"%010d 00000 n \n" % offsets[number]
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 4 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, at)
    return bytes(out)
def flate(extra, data):
    data = zlib.compress(data, 9)
    return b"<< /Length %d /Filter /FlateDecode%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"
tree = [(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"), (3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"),
        (4, b"<< /Title (Hostile) >>")]
catalog = (1, b"<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>")
head = (b'<?xpacket begin="\xef\xbb\xbf" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
        b'<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about=""'
        b' xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:x>')
tail = b'</dc:x></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end="w"?>'
metadata = b" /Type /Metadata /Subtype /XML"
def write(name, data):
    open(os.path.join(work, name), "wb").write(data)
write("xmp-deep.pdf", document([catalog] + tree + [(5, flate(metadata, head + b"<a>" * 200000 + b"</a>" * 200000 + tail))]))
write("xmp-63mb.pdf", document([catalog] + tree + [(5, flate(metadata, head + b" " * (63 << 20) + tail))]))
# The catalog in an object stream, listed by a cross-reference stream.
members = b"1 0 "
stream = flate(b" /Type /ObjStm /N 1 /First %d" % len(members),
               members + b"<< /Type /Catalog /Pages 2 0 R >>" + b" " * (300 << 20))
out, offsets = bytearray(b"%PDF-1.5\n"), {}
for number, body in tree + [(6, stream)]:
    offsets[number] = len(out)
    out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
offsets[7] = len(out)
rows = b"\x00\x00\x00\x00\x00\xff\xff" + b"\x02" + (6).to_bytes(4, "big") + b"\x00\x00"
for number in range(2, 8):
    rows += (b"\x01" + offsets[number].to_bytes(4, "big") + b"\x00\x00") if number in offsets else b"\x00" * 7
out += (b"7 0 obj\n<< /Type /XRef /Size 8 /W [1 4 2] /Root 1 0 R /Info 4 0 R /Length %d >>\nstream\n" % len(rows)
        + rows + b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % offsets[7])
write("objstm-bomb.pdf", bytes(out))
pages = 1000000
write("flat-pages.pdf", document([(1, b"<< /Type /Catalog /Pages 2 0 R >>"),
                                  (2, b"<< /Type /Pages /Kids [" + b" ".join([b"3 0 R"] * pages) + b"] /Count %d >>" % pages),
                                  tree[1], tree[2]], b"1.4"))
# 8 MB files whose cross-reference stream claims `size` entries: five real ones and a /Size (few),
# or every row listed, as free (free) or all at one object (listed); a few compressed bytes make
# the rows.
def xref_bomb(kind, size):
    out, offsets = bytearray(b"%PDF-1.5\n"), {}
    for number, body in [(1, b"<< /Type /Catalog /Pages 2 0 R >>")] + tree:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    out += b"%" + b"x" * (8 << 20) + b"\n"
    at, index = len(out), b""
    rows = bytearray(b"\x00\x00\x00\x00\x00\xff\xff")
    for number in range(1, 5):
        rows += b"\x01" + offsets[number].to_bytes(4, "big") + b"\x00\x00"
    if kind == "listed":
        rows += (b"\x01" + offsets[4].to_bytes(4, "big") + b"\x00\x00") * (size - 5)
    elif kind == "free":
        rows += b"\x00" * 7 * (size - 5)
    else:
        index = b" /Index [0 5]"
    data = zlib.compress(bytes(rows), 9)
    out += (b"5 0 obj\n<< /Type /XRef /Size %d%s /W [1 4 2] /Root 1 0 R /Info 4 0 R /Filter /FlateDecode"
            b" /Length %d >>\nstream\n" % (size, index, len(data)) + data +
            b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % at)
    return bytes(out)
for kind in ("few", "free", "listed"):
    write("xref-%s-8m.pdf" % kind, xref_bomb(kind, 8388607))
    write("xref-%s-at-limit.pdf" % kind, xref_bomb(kind, 2090000))
write("plain.pdf", document([(1, b"<< /Type /Catalog /Pages 2 0 R >>")] + tree, b"1.4"))
open(os.path.join(work, "deep.json"), "w").write('{"info": ' + "[" * 5000000 + "]" * 5000000 + "}")
PY
truncate -s 1G "$work/big.json"

# run NAME COMMAND...: one line of figures (time writes a line of its own before them when
# the command fails).
run() {
  local name=$1 status=0 seconds peak
  shift
  /usr/bin/time -f "%e %M" -o "$work/time.log" "$@" >/dev/null 2>"$work/err.log" || status=$?
  read -r seconds peak < <(tail -1 "$work/time.log")
  printf '%-34s exit %3d  %7.2f s  peak RSS %8s kB  %s\n' "$name" "$status" "$seconds" "$peak" \
    "$([ "$peak" -le 65536 ] && echo "within 64 MB" || echo "OVER 64 MB")"
}

for file in xmp-deep xmp-63mb objstm-bomb flat-pages xref-{few,free,listed}-{8m,at-limit}; do
  run "show $file.pdf" "$cli" show "$work/$file.pdf"
done
for file in xmp-deep xmp-63mb; do
  cp "$work/$file.pdf" "$work/target.pdf"
  run "set --title on $file.pdf" "$cli" set "$work/target.pdf" --title New
done
for json in big deep; do
  cp "$work/plain.pdf" "$work/target.pdf"
  run "set --from-json $json.json" "$cli" set "$work/target.pdf" --from-json "$work/$json.json"
done
