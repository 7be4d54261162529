// Replays the editing trace through the two JavaScript text CRDTs the rich-text document is
// compared with, in this process: diamond-types (its compiled engine) and Yjs. Prints one JSON
// line per peer: the first replay (cold) and the best of the following ones (warm), in
// milliseconds of the process's processor time, as the C++ benchmark's CPU column counts.
// Yjs takes many times longer, so it replays fewer times.
//   node editing-trace-peers.js <node_modules folder> <editing-trace.json.gz> [replays]
'use strict';
const path = require('path');
const fs = require('fs');
const zlib = require('zlib');

const [modules, tracePath, replaysArg] = process.argv.slice(2);
const replays = Number(replaysArg || 10);
const trace = JSON.parse(zlib.gunzipSync(fs.readFileSync(tracePath)).toString('utf8'));
const patches = [];
for (const txn of trace.txns)
    for (const patch of txn.patches)
        patches.push(patch);

const cpuMs = () => Number(process.cpuUsage().user + process.cpuUsage().system) / 1000;

function measure(name, count, replay) {
    const times = [];
    for (let i = 0; i < count; ++i) {
        const start = cpuMs();
        const text = replay();
        times.push(cpuMs() - start);
        if (text !== trace.endContent)
            throw new Error(`${name}: final text differs from the trace's end content`);
    }
    console.log(JSON.stringify({peer: name, cold_ms: times[0], warm_ms: Math.min(...times.slice(1))}));
}

const dt = require(path.join(modules, 'diamond-types-node'));
measure('diamond-types', replays, () => {
    const doc = new dt.Doc('a');
    for (const [position, deleted, inserted] of patches) {
        if (deleted > 0)
            doc.del(position, deleted);
        if (inserted.length > 0)
            doc.ins(position, inserted);
    }
    const text = doc.get();
    doc.free();
    return text;
});

const Y = require(path.join(modules, 'yjs'));
measure('yjs', Math.min(replays, 3), () => {
    const doc = new Y.Doc();
    const text = doc.getText('text');
    for (const [position, deleted, inserted] of patches) {
        if (deleted > 0)
            text.delete(position, deleted);
        if (inserted.length > 0)
            text.insert(position, inserted);
    }
    return text.toString();
});
