#!/usr/bin/env bash
# Replays the editing trace through the rich-text document (bench_textdocument's
# BM_ReplayEditingTrace) and through its peers diamond-types and Yjs from npm, alternately in
# one run so that all share the machine's state, and prints each peer's time over ours.
#   bench/textdocument/peers/editing-trace-peers.sh BUILD_DIR [rounds]
# BUILD_DIR is an optimised build with bench/bench_textdocument built. The peers are
# benchmark-only dependencies: npm installs the pinned versions into BUILD_DIR/bench-peers.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: editing-trace-peers.sh BUILD_DIR [rounds]}" && pwd)
rounds=${2:-3}
trace=${QZ_BENCH_DATA:-$here/../../../../shared/bench-data}/editing-trace.json.gz
bench=$build/bench/bench_textdocument
peers=$build/bench-peers
[[ -f $trace ]] || { echo "editing trace not found: $trace (set QZ_BENCH_DATA)" >&2; exit 1; }
[[ -x $bench ]] || { echo "not built: $bench" >&2; exit 1; }
if [[ ! -d $peers/node_modules/diamond-types-node || ! -d $peers/node_modules/yjs ]]; then
  mkdir -p "$peers"
  npm install --prefix "$peers" --no-audit --no-fund --silent diamond-types-node@1.0.2 yjs@13.6.33
fi
export QZ_BENCH_DATA=$(dirname "$trace")

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((round = 1; round <= rounds; ++round)); do
  "$bench" --benchmark_filter='^BM_ReplayEditingTrace$' --benchmark_format=json \
    --benchmark_min_time=1 2>/dev/null >"$out/ours-$round.json"
  node "$here/editing-trace-peers.js" "$peers/node_modules" "$trace" 10 >"$out/peers-$round.json"
done

node - "$out" "$rounds" <<'JS'
const fs = require('fs');
const [out, rounds] = process.argv.slice(2);
const row = (...cells) => console.log(cells.map((c, i) => String(c).padStart(i ? 12 : 16)).join(''));
row('round', 'ours warm', 'ours cold', 'dt warm', 'dt cold', 'x_dt warm', 'x_dt cold', 'yjs warm',
    'x_yjs warm', 'heap MB');
for (let r = 1; r <= Number(rounds); ++r) {
    const run = JSON.parse(fs.readFileSync(`${out}/ours-${r}.json`)).benchmarks[0];
    if (run.error_occurred)
        throw new Error(`round ${r}: ${run.error_message}`);
    const peers = {};
    for (const line of fs.readFileSync(`${out}/peers-${r}.json`, 'utf8').trim().split('\n')) {
        const p = JSON.parse(line);
        peers[p.peer] = p;
    }
    const warm = run.cpu_time, cold = run.cold_ms;
    const dt = peers['diamond-types'], yjs = peers['yjs'];
    const f = (x) => x.toFixed(1);
    row(r, f(warm), f(cold), f(dt.warm_ms), f(dt.cold_ms), f(dt.warm_ms / warm) + 'x',
        f(dt.cold_ms / cold) + 'x', f(yjs.warm_ms), f(yjs.warm_ms / warm) + 'x',
        (run['heap bytes'] / 1e6).toFixed(2));
}
console.log('times in ms of processor time; x_peer = peer time / ours (above 1: ours is faster)');
JS
