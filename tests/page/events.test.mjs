// The core's list of events reaches the page with the operations ("ops.js"), and the bridge
// warns about a subscription to any other name: a listener for a name the core never sends
// would otherwise wait in silence.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openPanel, startVelmora } from './harness.mjs';

// Records the page's console warnings from before its first script.
function recordWarnings() {
  window.__warnings = [];
  const warn = console.warn;
  console.warn = (...args) => {
    window.__warnings.push(args.map(String).join(' '));
    warn.apply(console, args);
  };
}

describe('event names', () => {
  let app;
  let browser;
  let page;

  before(async () => {
    app = await startVelmora();
    browser = await launchBrowser();
    page = await openPanel(browser, app, { beforeLoad: recordWarnings });
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
  });

  test('the page gets the list and subscribes to no name outside it', async () => {
    const events = await page.evaluate(() => window.Velmora.__events);
    assert.ok(Array.isArray(events) && events.length > 0, JSON.stringify(events));
    for (const name of ['deadlines:changed', 'profile:changed', 'notify:changed', 'panel:shown'])
      assert.ok(events.includes(name), name);
    // Every tab has been set up once the shell is ready; none of them listens to a stray name.
    assert.deepEqual(await page.evaluate(() => window.__warnings), []);
    assert.deepEqual(page.pageErrors, []);
  });

  test('a name outside the list warns once per subscription and is still delivered', async () => {
    const result = await page.evaluate(() => {
      const V = window.Velmora;
      window.__warnings.length = 0;
      const got = [];
      const offKnown = V.on('tiles:changed', () => got.push('known'));
      const afterKnown = window.__warnings.slice();
      const offStray = V.on('tiles:chnaged', (a) => got.push('stray ' + a));
      const afterStray = window.__warnings.slice();
      V.__dispatch('tiles:chnaged', [1]);
      V.__dispatch('tiles:changed', []);
      offKnown();
      offStray();
      return { afterKnown, afterStray, got };
    });
    assert.deepEqual(result.afterKnown, []);
    assert.equal(result.afterStray.length, 1);
    assert.match(result.afterStray[0], /tiles:chnaged/);
    assert.deepEqual(result.got, ['stray 1', 'known']);
  });
});
