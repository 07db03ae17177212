// The real window under WebKitWebDriver, for the benchmarks that drive the page from inside:
// starts the driver, opens a session on the velmora binary with its own data folder, and waits
// until the page shell has drawn. Needs webkit2gtk-driver and a desktop (with-desktop.sh).
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function webdriver(port, method, path, body) {
  const r = await fetch(`http://127.0.0.1:${port}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await r.json();
  if (r.status !== 200) throw new Error(`WebDriver ${path}: ${JSON.stringify(answer)}`);
  return answer.value;
}

// Opens the window; the result runs page scripts (`run(script, args)`, asynchronous: the
// script calls its last argument with the result) and closes everything (`close()`).
// `driver.pid` is the driver's process: the program and WebKit's processes are below it.
export async function openWindow(bin, dataDir) {
  const port = await freePort();
  const driver = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore' });
  const close = async (session) => {
    // Ending the session closes the program's window; the driver may no longer find it to say so.
    if (session) await webdriver(port, 'DELETE', `/session/${session}`).catch(() => {});
    driver.kill('SIGTERM');
  };
  try {
    for (let i = 0; i < 200; i++) {
      try {
        if ((await fetch(`http://127.0.0.1:${port}/status`)).ok) break;
      } catch {}
      await sleep(50);
    }
    const caps = {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary: bin, args: ['--automation', '--data-dir', dataDir] } },
      },
    };
    const session = (await webdriver(port, 'POST', '/session', caps)).sessionId;
    await webdriver(port, 'POST', `/session/${session}/timeouts`, { script: 300000 });
    const run = (script, args = []) => webdriver(port, 'POST', `/session/${session}/execute/async`, { script, args });
    const ready = await run(`var done = arguments[0], start = Date.now();
      (function poll() {
        if (window.Velmora && window.Velmora.ready === true) return done(true);
        if (Date.now() - start > 20000) return done(false);
        setTimeout(poll, 50);
      })();`);
    if (ready !== true) throw new Error('the page did not draw in 20 s');
    return { driver, run, close: () => close(session) };
  } catch (e) {
    await close(null);
    throw e;
  }
}
