#!/usr/bin/env bash
# Runs every fuzz target of a FUZZ_COVERAGE=ON build once over its seeds and saved
# regressions, merges the counters and prints, per layer, the share of lines and functions
# the corpus reaches and the functions it never reaches. The merged profile, the full
# report and a browsable HTML view land in <build>/coverage/.
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../src" && pwd)
out="$build/coverage"
targets=${FUZZ_TARGETS:-open strings save gui_open xmp json revisions crypt}

# The LLVM tools of the compiler's own version read its profiles; the unversioned names
# are the fallback.
major=$(clang++ -dumpversion | cut -d. -f1)
tool() {
  if command -v "$1-$major" >/dev/null; then echo "$1-$major"; else echo "$1"; fi
}
profdata=$(tool llvm-profdata)
cov=$(tool llvm-cov)
cxxfilt=$(tool llvm-cxxfilt)

rm -rf "$out"
mkdir -p "$out/profiles"
# The seed writer is instrumented too; its counters are not the corpus's.
LLVM_PROFILE_FILE="$out/make_fuzz_seeds.profraw" "$build/bin/make_fuzz_seeds" "$out/seeds"

status=0
objects=()
for target in $targets; do
  binary="$build/bin/fuzz_$target"
  # libFuzzer adds inputs to its first folder; an empty one keeps the seeds as written.
  scratch="$out/scratch/$target"
  mkdir -p "$scratch"
  inputs=("$out/seeds/$target")
  [ -d "$here/regressions/$target" ] && inputs+=("$here/regressions/$target")
  if ! LLVM_PROFILE_FILE="$out/profiles/$target-%p.profraw" "$binary" -runs=0 "$scratch" "${inputs[@]}" \
       >"$out/$target.log" 2>&1; then
    # A seed that stops a target is a finding; the rest of the report still counts.
    echo "$target: a seed or regression failed, see $out/$target.log" >&2
    status=1
  fi
  objects+=(-object "$binary")
done

"$profdata" merge -sparse "$out"/profiles/*.profraw -o "$out/merged.profdata"
# The first target's program is named without -object.
objects=("${objects[@]:2}")
first="$build/bin/fuzz_${targets%% *}"
# Every target defines the entry point its own way, so llvm-cov warns of functions whose
# counters do not fit one program; those warnings go to the log.
"$cov" report "$first" "${objects[@]}" -instr-profile="$out/merged.profdata" "$src" \
  >"$out/files.txt" 2>>"$out/llvm-cov.log"
"$cov" report -show-functions "$first" "${objects[@]}" -instr-profile="$out/merged.profdata" "$src" \
  2>>"$out/llvm-cov.log" | "$cxxfilt" >"$out/functions.txt"
"$cov" show -format=html -output-dir="$out/html" "$first" "${objects[@]}" \
  -instr-profile="$out/merged.profdata" "$src" >/dev/null 2>>"$out/llvm-cov.log"

# The layer a source file is counted in, by its folder and name ("reader/Lexer.cpp"); none
# for the rest.
layer_awk='
function tail(path,   parts, n) { n = split(path, parts, "/"); return n > 1 ? parts[n - 1] "/" parts[n] : path }
function layer(path) {
  path = tail(path)
  if (path ~ /^platform\/Crypto\.|^reader\/(SecurityHandler|DocumentSecurity)\./) return "crypto (platform Crypto, reader security)"
  if (path ~ /^reader\//) return "reader"
  if (path ~ /^writer\//) return "writer"
  if (path ~ /^model\//) return "model (incl. XMP)"
  if (path ~ /^cli\/(FromJson|Json)\./) return "cli JSON (FromJson, Json)"
  if (path ~ /^cli\/Revisions\./) return "cli revisions (Revisions)"
  return ""
}'

echo "Coverage of the seed corpus and regressions (lines, functions):"
# Columns of llvm-cov report: name, regions, missed, cover, functions, missed, executed,
# lines, missed, cover, ...
awk "$layer_awk"'
  $1 ~ /\.(cpp|h)$/ {
    l = layer($1); if (l == "") next
    if (!(l in order)) { order[l] = ++n; names[n] = l }
    fn[l] += $5; fmiss[l] += $6; ln[l] += $8; lmiss[l] += $9
    tfn += $5; tfmiss += $6; tln += $8; tlmiss += $9
  }
  function pct(total, missed) { return total ? sprintf("%5.1f%%", 100 * (total - missed) / total) : "    -" }
  END {
    for (i = 1; i <= n; ++i) {
      l = names[i]
      printf "  %-44s lines %s (%d/%d)  functions %s (%d/%d)\n", l, pct(ln[l], lmiss[l]), ln[l] - lmiss[l], ln[l],
             pct(fn[l], fmiss[l]), fn[l] - fmiss[l], fn[l]
    }
    printf "  %-44s lines %s (%d/%d)  functions %s (%d/%d)\n", "these layers together", pct(tln, tlmiss), tln - tlmiss,
           tln, pct(tfn, tfmiss), tfn - tfmiss, tfn
  }' "$out/files.txt"

echo
echo "Functions no seed reaches:"
# -show-functions prints a "File '<path>':" line, then one row per function: the name, then
# regions, missed, cover, lines, missed, cover, branches, missed, cover. A function is
# unreached when every region is missed.
awk "$layer_awk"'
  /^File / { path = $2; gsub(/[\047:]/, "", path); current = layer(path); path = tail(path); next }
  current != "" && $1 != "TOTAL" && NF >= 10 && $(NF - 8) ~ /^[0-9]+$/ && $(NF - 8) > 0 && $(NF - 8) == $(NF - 7) {
    name = $0; sub(/[ \t]+[0-9]+[ \t]+[0-9]+[ \t]+[0-9.]+%.*$/, "", name)
    printf "  %-28s %s\n", path, name
  }' "$out/functions.txt" |
  sed -e 's/std::basic_string_view<char, std::char_traits<char> >/std::string_view/g' \
      -e 's/std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >/std::string/g' \
      -e 's/nlohmann::json_abi_v[0-9_]*::basic_json<nlohmann[^<]*<unsigned char, std::allocator<unsigned char> > >/Json/g' \
      -e 's/std::vector<unsigned char, std::allocator<unsigned char> >/std::vector<uint8_t>/g' \
      -e 's/std::vector<std::string, std::allocator<std::string > >/std::vector<std::string>/g' \
      -e 's/pdfparavel:://g'
echo
echo "Per file: $out/files.txt; per function: $out/functions.txt; source view: $out/html/index.html"
exit $status
