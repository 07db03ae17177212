// Shared set-up of the page tests: a real `velmora --serve` on a temporary data folder and
// Debian's Chromium driven by playwright-core.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

const BIN = process.env.VELMORA_BIN;

// Debian's libfaketime (package "faketime"), which lets a test choose the program's "now".
function faketimeLibrary() {
  for (const dir of readdirSync('/usr/lib')) {
    const lib = join('/usr/lib', dir, 'faketime', 'libfaketime.so.1');
    if (existsSync(lib)) return lib;
  }
  throw new Error('libfaketime is missing: install the Debian package "faketime"');
}

// Starts browser mode on a fresh data folder (or the one given) and resolves once it has
// printed its address. With `now` ("YYYY-MM-DD HH:MM:SS", local time) the program's clock
// starts at that moment and runs on from there. The caller must await stop().
// With `bin` another copy of the program runs (its scripts folder is the one beside it).
export async function startVelmora({ dataDir, env = {}, now, bin = BIN } = {}) {
  if (!bin) throw new Error('VELMORA_BIN is not set');
  if (now) {
    env = {
      LD_PRELOAD: faketimeLibrary(),
      FAKETIME: `@${now}`,
      // Timeouts and the scheduler's ticks keep real time.
      FAKETIME_DONT_FAKE_MONOTONIC: '1',
      ...env,
    };
  }
  const home = mkdtempSync(join(tmpdir(), 'velmora-page-home-'));
  const dir = dataDir ?? mkdtempSync(join(tmpdir(), 'velmora-page-data-'));
  const proc = spawn(bin, ['--serve', '--port', '0', '--data-dir', dir], {
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CONFIG_HOME: join(home, 'config'),
      ...env,
    },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('velmora --serve printed no address')), 15000);
    proc.once('exit', (code) => reject(new Error(`velmora --serve exited with ${code}`)));
    createInterface({ input: proc.stdout }).once('line', (line) => {
      clearTimeout(timer);
      resolve(line.trim());
    });
  });
  const token = new URL(url).searchParams.get('token');
  return {
    url,
    token,
    dataDir: dir,
    async stop() {
      if (proc.exitCode === null) {
        const exited = new Promise((r) => proc.once('exit', r));
        proc.kill('SIGTERM');
        await exited;
      }
      if (!dataDir) rmSync(dir, { recursive: true, force: true });
      rmSync(home, { recursive: true, force: true });
    },
  };
}

// Calls a bound operation over the loopback API (to arrange data for a test).
export async function call(app, op, ...args) {
  const res = await fetch(new URL('/api/call', app.url), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Velmora-Token': app.token },
    body: JSON.stringify({ op, args }),
  });
  const body = await res.json();
  if (!res.ok) throw new Error(body.error);
  return body.result;
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

// Opens the panel page in a 380-pixel-wide viewport and waits until the shell has rendered.
// With `now` ("YYYY-MM-DD HH:MM:SS", local time) the page's Date stands still at that moment
// (its timers keep running); with `fakeTimers` the page's clock and timers are Playwright's, to
// be paused and stepped by the test (page.clock); `beforeLoad` runs on the page before its
// first script.
export async function openPanel(browser, app, { now, fakeTimers, beforeLoad } = {}) {
  const page = await browser.newPage({ viewport: { width: 380, height: 760 }, locale: 'ru-RU' });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  if (fakeTimers) await page.clock.install();
  if (now) await page.clock.setFixedTime(new Date(now.replace(' ', 'T')));
  if (beforeLoad) await page.addInitScript(beforeLoad);
  await page.goto(app.url);
  await page.waitForFunction(() => window.Velmora && window.Velmora.ready === true, null, { timeout: 15000 });
  page.pageErrors = errors;
  return page;
}

// An init script (for openPanel's `beforeLoad`) that makes the page believe it runs in the
// desktop window: calls go through the native message handler, answered here over the loopback
// API, and the core's events arrive the way the desktop host delivers them. Every call is
// recorded in window.__hostCalls as {op, args}. Self-contained: it runs inside the page.
export function emulateDesktopHost() {
  const calls = (window.__hostCalls = []);
  window.webkit = {
    messageHandlers: {
      velmora: {
        postMessage(msg) {
          calls.push({ op: msg.op, args: msg.args });
          return fetch('/api/call', {
            method: 'POST',
            credentials: 'same-origin',
            headers: { 'Content-Type': 'application/json' },
            body: JSON.stringify({ op: msg.op, args: msg.args }),
          })
            .then(async (res) => {
              const body = await res.json();
              return JSON.stringify(res.ok ? [true, body.result] : [false, body.error]);
            })
            .catch((e) => JSON.stringify([false, String(e)]));
        },
      },
    },
  };
  const events = new EventSource('/api/events');
  for (const name of [
    'profile:changed', 'deadlines:changed', 'reminders:changed', 'calendar:changed',
    'notify:changed', 'mode:panel', 'panel:shown',
  ]) {
    events.addEventListener(name, (e) => window.Velmora.__dispatch(name, JSON.parse(e.data)));
  }
}

// An init script (for openPanel's `beforeLoad`) that makes the page believe it runs in the
// Windows window (WebView2): window.chrome.webview takes each call as {id, op, args}, answered
// here over the loopback API with a "message" event {id, answer}; the core's events arrive as
// messages {event, payload}. postMessageWithAdditionalObjects adds the paths of the posted
// files to the call's arguments as one list, as the host does: here each File's name inside
// window.__dropFolder (which the test sets). Every post is recorded in window.__hostCalls.
// Self-contained: it runs inside the page.
export function emulateWebView2Host() {
  const calls = (window.__hostCalls = []);
  const target = new EventTarget();
  const answer = (data) => target.dispatchEvent(new MessageEvent('message', { data }));
  const post = (msg, paths) => {
    const args = paths ? [...msg.args, paths] : msg.args;
    calls.push({ id: msg.id, op: msg.op, args });
    fetch('/api/call', {
      method: 'POST',
      credentials: 'same-origin',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ op: msg.op, args }),
    })
      .then(async (res) => {
        const body = await res.json();
        answer({ id: msg.id, answer: res.ok ? [true, body.result] : [false, body.error] });
      })
      .catch((e) => answer({ id: msg.id, answer: [false, String(e)] }));
  };
  window.chrome = {
    webview: {
      postMessage: (msg) => post(msg, null),
      postMessageWithAdditionalObjects: (msg, files) =>
        post(msg, Array.from(files).map((f) => window.__dropFolder + '/' + f.name)),
      addEventListener: (type, fn) => target.addEventListener(type, fn),
      removeEventListener: (type, fn) => target.removeEventListener(type, fn),
    },
  };
  const events = new EventSource('/api/events');
  for (const name of ['profile:changed', 'tiles:changed', 'templates:changed', 'notify:changed']) {
    events.addEventListener(name, (e) => answer({ event: name, payload: JSON.parse(e.data) }));
  }
}

// Resolves once the element's text (trimmed) equals the text; fails with what it showed.
export async function waitText(page, selector, text, timeout = 5000) {
  try {
    await page.waitForFunction(
      ([sel, want]) => {
        const el = document.querySelector(sel);
        return !!el && el.textContent.trim() === want;
      },
      [selector, text],
      { timeout }
    );
  } catch (e) {
    const shown = await page.evaluate((sel) => document.querySelector(sel)?.textContent ?? null, selector);
    throw new Error(`${selector}: expected ${JSON.stringify(text)}, shows ${JSON.stringify(shown)}`);
  }
}

// The text of the toast of that kind ("ok" or "err") that `action` brings up. Toasts stay for
// a few seconds, so an earlier one may still be on screen: the toasts shown before are marked,
// and the first unmarked one is awaited.
export async function toastAfter(page, kind, action, timeout = 5000) {
  const selector = `#toasts .toast.${kind}`;
  await page.evaluate((sel) => document.querySelectorAll(sel).forEach((t) => { t.dataset.seen = '1'; }), selector);
  await action();
  const toast = page.locator(`${selector}:not([data-seen])`).first();
  await toast.waitFor({ timeout });
  return (await toast.textContent()).trim();
}

const MONTHS = [
  'Январь', 'Февраль', 'Март', 'Апрель', 'Май', 'Июнь',
  'Июль', 'Август', 'Сентябрь', 'Октябрь', 'Ноябрь', 'Декабрь',
];

// Steps a month grid (its title in `.cal-title`, buttons with data-act prev/next or
// cal-prev/cal-next) to the month of the YYYY-MM-DD date.
export async function showMonth(scope, iso) {
  const [y, m] = iso.split('-').map(Number);
  const want = y * 12 + m;
  for (let i = 0; i < 48; i++) {
    const [name, year] = (await scope.locator('.cal-title').textContent()).trim().split(' ');
    const shown = Number(year) * 12 + MONTHS.indexOf(name) + 1;
    if (shown === want) return;
    await scope.locator(shown < want ? '[data-act$="next"]' : '[data-act$="prev"]').click();
  }
  throw new Error(`month of ${iso} not reached`);
}

// Chooses a date in the open date picker.
export async function pickInPicker(page, iso) {
  const picker = page.locator('#overlay .picker');
  await picker.waitFor();
  await showMonth(picker, iso);
  await picker.locator(`.cal-day[data-date="${iso}"]`).click();
  await picker.waitFor({ state: 'detached' });
}
