// Shared set-up of the page tests: a real `velmora --serve` on a temporary data folder and
// Debian's Chromium driven by playwright-core.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

const BIN = process.env.VELMORA_BIN;

// Starts browser mode on a fresh data folder (or the one given) and resolves once it has
// printed its address. The caller must await stop().
export async function startVelmora({ dataDir, env = {} } = {}) {
  if (!BIN) throw new Error('VELMORA_BIN is not set');
  const home = mkdtempSync(join(tmpdir(), 'velmora-page-home-'));
  const dir = dataDir ?? mkdtempSync(join(tmpdir(), 'velmora-page-data-'));
  const proc = spawn(BIN, ['--serve', '--port', '0', '--data-dir', dir], {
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
export async function openPanel(browser, app) {
  const page = await browser.newPage({ viewport: { width: 380, height: 760 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.goto(app.url);
  await page.waitForFunction(() => window.Velmora && window.Velmora.ready === true, null, { timeout: 15000 });
  page.pageErrors = errors;
  return page;
}
