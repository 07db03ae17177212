// Round trips of bound calls, side by side: from the page through the real window's native
// bridge (script message -> worker -> answer as the reply to the message), and over browser mode's
// loopback HTTP. For each path, CALLS round trips (default 1,000) of a flag call
// (`IsCollapsed`) and of `ListTrackStates` with TRACKS tracks (default 20), one at a time;
// prints the median and the 99th percentile beside the target for the native bridge (a flag
// call at or below 0.5 ms median and 2 ms p99). The page's clock is coarsened to whole
// milliseconds, so there each figure is the mean of a batch of 10 calls in a row (CALLS / 10
// batches); over HTTP each call is timed alone on a kept-alive connection.
//
// Run by bench/bridge_roundtrip.sh, which gives it a private desktop; needs WebKitWebDriver
// (webkit2gtk-driver) and the velmora binary in VELMORA_BIN.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { Agent, request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWindow } from './window_session.mjs';

const BIN = process.env.VELMORA_BIN;
const CALLS = Number(process.env.CALLS || 1000);
const TRACKS = Number(process.env.TRACKS || 20);
const work = mkdtempSync(join(tmpdir(), 'velmora-bridge-bench-'));
const children = [];

function stats(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p99: at(0.99) };
}

function track(i) {
  return { id: 0, name: `Проверка ${i}`, steps: [{ title: 'Запрос' }, { title: 'Ответ' }] };
}

// The page's side: seeds the tracks, then times batches of 10 calls with the page's clock.
const PAGE_SCRIPT = `
  var done = arguments[arguments.length - 1], calls = arguments[0], tracks = arguments[1];
  var a = window.Velmora.app(), out = { flag: [], list: [] };
  function seed(i) {
    if (i >= tracks) return Promise.resolve();
    return a.SaveTrack({ id: 0, name: 'Проверка ' + i, steps: [{ title: 'Запрос' }, { title: 'Ответ' }] })
      .then(function () { return seed(i + 1); });
  }
  function batch(op, left) {
    return left === 0 ? Promise.resolve() : a[op]().then(function () { return batch(op, left - 1); });
  }
  function timed(op, into, left) {
    if (left <= 0) return Promise.resolve();
    var start = performance.now();
    return batch(op, 10).then(function () {
      into.push((performance.now() - start) / 10);
      return timed(op, into, left - 10);
    });
  }
  seed(0)
    .then(function () { return timed('IsCollapsed', out.flag, calls); })
    .then(function () { return timed('ListTrackStates', out.list, calls); })
    .then(function () { done(out); }, function (e) { done({ failure: String(e) }); });
`;

async function nativeBridge() {
  const window = await openWindow(BIN, join(work, 'window'));
  try {
    const out = await window.run(PAGE_SCRIPT, [CALLS, TRACKS]);
    if (out.failure) throw new Error(out.failure);
    return out;
  } finally {
    await window.close();
  }
}

async function loopback() {
  const proc = spawn(BIN, ['--serve', '--port', '0', '--data-dir', join(work, 'serve')], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  children.push(proc);
  const address = await new Promise((resolve, reject) => {
    let text = '';
    proc.stdout.on('data', (chunk) => {
      text += chunk;
      const m = text.match(/(http:\/\/127\.0\.0\.1:\d+)\/\?token=([0-9a-f]{64})/);
      if (m) resolve({ base: m[1], token: m[2] });
    });
    proc.once('exit', (code) => reject(new Error(`velmora --serve exited with ${code}`)));
  });
  const agent = new Agent({ keepAlive: true, maxSockets: 1 });
  const call = (op, args = []) =>
    new Promise((resolve, reject) => {
      const body = JSON.stringify({ op, args });
      const req = request(`${address.base}/api/call`, {
        method: 'POST',
        agent,
        headers: { 'Content-Type': 'application/json', 'X-Velmora-Token': address.token },
      });
      req.on('response', (res) => {
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (chunk) => (text += chunk));
        res.on('end', () => {
          const answer = JSON.parse(text);
          if (res.statusCode !== 200) reject(new Error(`${op}: ${answer.error}`));
          else resolve(answer.result);
        });
      });
      req.on('error', reject);
      req.end(body);
    });
  for (let i = 0; i < TRACKS; i++) await call('SaveTrack', [track(i)]);
  const out = { flag: [], list: [] };
  for (const [op, into] of [['IsCollapsed', out.flag], ['ListTrackStates', out.list]]) {
    for (let i = 0; i < CALLS; i++) {
      const start = performance.now();
      await call(op);
      into.push(performance.now() - start);
    }
  }
  agent.destroy();
  proc.kill('SIGTERM');
  return out;
}

try {
  const native = await nativeBridge();
  const http = await loopback();
  const row = (label, times, target) => {
    const { median, p99 } = stats(times);
    return `  ${label.padEnd(44)} ${median.toFixed(3).padStart(8)} ms ${p99.toFixed(3).padStart(9)} ms   ${target}`;
  };
  console.log(`round trips, ${CALLS} calls each, ${TRACKS} tracks          median       p99   target`);
  console.log(row('native bridge: flag (IsCollapsed)', native.flag, 'median <= 0.5 ms, p99 <= 2 ms'));
  console.log(row('native bridge: ListTrackStates', native.list, ''));
  console.log(row('loopback HTTP: flag (IsCollapsed)', http.flag, '(reference)'));
  console.log(row('loopback HTTP: ListTrackStates', http.list, '(reference)'));
  const flag = stats(native.flag);
  console.log(`target for the native bridge: ${flag.median <= 0.5 && flag.p99 <= 2 ? 'met' : 'NOT met'}`);
} finally {
  for (const child of children) child.kill('SIGTERM');
  rmSync(work, { recursive: true, force: true });
}
