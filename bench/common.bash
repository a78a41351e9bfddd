# Shared by the save benchmarks (sourced, not run): the generated document and the timing
# of one command. They expect $work, a scratch folder of the calling script.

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

# best_of RUNS COMMAND...: the fastest of that many runs, "seconds peak_kb".
best_of() {
  local runs=$1 best="" line
  shift
  for _ in $(seq "$runs"); do
    rm -f "$work/out.pdf"
    line=$(measure "$@")
    if [ -z "$best" ] || awk -v a="${line% *}" -v b="${best% *}" 'BEGIN { exit !(a < b) }'; then best=$line; fi
  done
  echo "$best"
}
