#!/usr/bin/env bash
# Runs every fuzz target of a FUZZ=ON build for a set time each and prints, per target,
# executions, coverage features and findings. Crashers land in fuzz/findings/<target>/.
set -uo pipefail
build=${1:?build folder}
seconds=${2:-300}
# A fixed seed (FUZZ_SEED) makes a run repeatable; 0 lets libFuzzer choose.
seed=${FUZZ_SEED:-0}
# Memory and time an input may take before it counts as a finding (FUZZ_RSS_MB, FUZZ_TIMEOUT):
# the program caps every input at far less, so a spike past 256 MB or a 5 s input is a fault.
rss_mb=${FUZZ_RSS_MB:-256}
timeout=${FUZZ_TIMEOUT:-5}
# AddressSanitizer's quarantine keeps 256 MB of freed memory by default, which alone would
# reach the limit; a smaller one still catches use after free of recent blocks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}
here=$(cd "$(dirname "$0")" && pwd)
seeds="$build/fuzz/seeds"
"$build/bin/make_fuzz_seeds" "$seeds"
status=0
# The dictionary of each target's input language; strings take none.
dict_of() {
  case $1 in
    xmp) echo "$here/dict/xmp.dict" ;;
    json) echo "$here/dict/json.dict" ;;
    strings) ;;
    *) echo "$here/dict/pdf.dict" ;;
  esac
}
for target in ${FUZZ_TARGETS:-open strings save gui_open xmp json revisions crypt}; do
  corpus="$build/fuzz/corpus/$target"
  findings="$here/findings/$target"
  mkdir -p "$corpus" "$findings"
  log="$build/fuzz/$target.log"
  extra=()
  [ -d "$here/regressions/$target" ] && extra+=("$here/regressions/$target")
  dict=$(dict_of "$target")
  [ -n "$dict" ] && extra+=("-dict=$dict")
  "$build/bin/fuzz_$target" "$corpus" "$seeds/$target" \
      -max_total_time="$seconds" -seed="$seed" -max_len=65536 -rss_limit_mb="$rss_mb" -timeout="$timeout" \
      -artifact_prefix="$findings/" -print_final_stats=1 "${extra[@]}" >"$log" 2>&1
  result=$?
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  features=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  peak=$(grep -o 'stat::peak_rss_mb: *[0-9]*' "$log" | grep -o '[0-9]*$')
  found=$(find "$findings" -type f | wc -l)
  echo "$target: executions ${execs:-?}, features ${features:-?}, peak RSS ${peak:-?} MB, findings $found (exit $result)"
  # CI keeps only what is printed: the finding's cause and its first frames go with the verdict.
  if [ "$result" != 0 ]; then
    status=1
    grep -m1 -A30 -E '^==[0-9]+==|^terminate called|ERROR: libFuzzer' "$log" | head -40
  fi
done
exit $status
