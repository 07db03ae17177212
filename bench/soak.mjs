// A soak of the real window: for MINUTES (default 20), once a second the page switches to the
// next tab, makes a bound call (`ListTrackStates`) and edits a track, which sends the
// "deadlines:changed" event back to the page. Prints the PSS and the dirty private memory of the
// program and the processes it started (WebKit's web and network processes) for every minute,
// and the growth from the first minute to the last in percent beside its target (PSS at or
// below 5 %).
//
// Run by bench/soak.sh, which gives it a private desktop; needs WebKitWebDriver
// (webkit2gtk-driver) and the velmora binary in VELMORA_BIN.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWindow } from './window_session.mjs';

const BIN = process.env.VELMORA_BIN;
const MINUTES = Math.max(2, Number(process.env.MINUTES || 20));
const TRACKS = 10;
const work = mkdtempSync(join(tmpdir(), 'velmora-soak-'));

// The processes below `root`, from the parent links in /proc.
function below(root) {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      // The command name may hold spaces and parentheses: the fields start after the last ')'.
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {}
  }
  const keep = new Set([root]);
  for (let changed = true; changed; ) {
    changed = false;
    for (const [pid, ppid] of parent) {
      if (!keep.has(pid) && keep.has(ppid)) {
        keep.add(pid);
        changed = true;
      }
    }
  }
  keep.delete(root);
  return [...keep];
}

// PSS and dirty private memory in KiB, summed over `pids`. PSS shares each library page among
// every process that maps it, so it moves when other WebKit programs start or stop on the
// machine (run the soak on a quiet one); the dirty private pages (heaps, written data) are the
// program's alone whatever else runs, the steadier sign of a leak.
function memoryKiB(pids) {
  const total = { pss: 0, dirty: 0 };
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const field = (name) => Number(rollup.match(new RegExp(`^${name}:\\s+(\\d+)`, 'm'))?.[1] ?? 0);
      total.pss += field('Pss');
      total.dirty += field('Private_Dirty');
    } catch {}
  }
  return total;
}

const SEED = `
  var done = arguments[arguments.length - 1], tracks = arguments[0], a = window.Velmora.app(), ids = [];
  function seed(i) {
    if (i >= tracks) return done(ids);
    a.SaveTrack({ id: 0, name: 'Проверка ' + i, steps: [{ title: 'Запрос' }, { title: 'Ответ' }] })
      .then(function (id) { ids.push(id); seed(i + 1); }, function (e) { done({ failure: String(e) }); });
  }
  seed(0);
`;

// `count` ticks of the loop, one a second, from tick number `tick` (counted on across
// calls; the warm-up's are below zero).
const TICKS = `
  var done = arguments[arguments.length - 1], ids = arguments[0], tick = arguments[1];
  var a = window.Velmora.app(), heard = 0, end = tick + arguments[2];
  var off = window.Velmora.on('deadlines:changed', function () { heard++; });
  var tabs = Array.prototype.slice.call(document.querySelectorAll('nav.tabs .tab'));
  function finish(out) { off(); done(out); }
  function step() {
    if (tick >= end) return finish({ heard: heard });
    var started = Date.now(), n = tick++;
    tabs[(n + 600) % tabs.length].click();
    a.ListTrackStates()
      .then(function () {
        var id = ids[(n + 600) % ids.length];
        return a.SaveTrack({ id: id, name: 'Проверка ' + id + ', правка ' + n,
                             steps: [{ title: 'Запрос ' + n }, { title: 'Ответ' }] });
      })
      .then(function () { setTimeout(step, Math.max(0, 1000 - (Date.now() - started))); },
            function (e) { finish({ failure: String(e) }); });
  }
  step();
`;

// The median of each figure over `samples`.
function median(samples, key) {
  const sorted = samples.map((m) => m[key]).sort((x, y) => x - y);
  return sorted[Math.floor(sorted.length / 2)];
}

const window = await openWindow(BIN, join(work, 'data'));
try {
  const ids = await window.run(SEED, [TRACKS]);
  if (ids.failure) throw new Error(ids.failure);
  // One pass over every tab first: the first drawing of each tab is what the page costs once,
  // not growth.
  const warmUp = await window.run(TICKS, [ids, -12, 12]);
  if (warmUp.failure) throw new Error(warmUp.failure);
  const mib = (kib) => (kib / 1024).toFixed(1);
  console.log(`soak of ${MINUTES} min: a tab switch, a bound call and a track edit (an event) every second;`);
  console.log('memory sampled every 5 s, each minute its median');
  let heard = 0;
  const minutes = [];
  for (let minute = 1; minute <= MINUTES; minute++) {
    const samples = [];
    const sampler = setInterval(() => samples.push(memoryKiB(below(window.driver.pid))), 5000);
    const out = await window.run(TICKS, [ids, (minute - 1) * 60, 60]).finally(() => clearInterval(sampler));
    if (out.failure) throw new Error(out.failure);
    heard += out.heard;
    const m = { pss: median(samples, 'pss'), dirty: median(samples, 'dirty') };
    minutes.push(m);
    console.log(`  minute ${String(minute).padStart(2)}: PSS ${mib(m.pss)} MiB, dirty private ${mib(m.dirty)} MiB`);
  }
  const [start, end] = [minutes[0], minutes[minutes.length - 1]];
  const growth = (key) => ((end[key] - start[key]) / start[key]) * 100;
  console.log(`events heard by the page: ${heard} of ${MINUTES * 60} edits`);
  console.log(`from the first minute to the last: PSS ${mib(start.pss)} -> ${mib(end.pss)} MiB, ` +
    `growth ${growth('pss').toFixed(1)} % (target <= 5 %: ${growth('pss') <= 5 ? 'met' : 'NOT met'}); ` +
    `dirty private ${mib(start.dirty)} -> ${mib(end.dirty)} MiB, ${growth('dirty').toFixed(1)} %`);
} finally {
  await window.close();
  rmSync(work, { recursive: true, force: true });
}
