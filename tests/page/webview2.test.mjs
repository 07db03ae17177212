// The page's bridge in the Windows window (WebView2), against the real core through an
// emulated chrome.webview: calls carry their ids and settle with the core's answers, events
// come as messages, a template is dragged out as a download from the page's origin, and files
// dropped onto the grid reach AddTemplates through the host's paths of the drop.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { call, emulateWebView2Host, launchBrowser, openPanel, startVelmora, toastAfter } from './harness.mjs';

describe('WebView2 bridge', () => {
  let app;
  let browser;
  let page;
  let files;

  before(async () => {
    files = mkdtempSync(join(tmpdir(), 'velmora-webview2-'));
    app = await startVelmora();
    browser = await launchBrowser();
    page = await openPanel(browser, app, { beforeLoad: emulateWebView2Host });
    await page.evaluate((folder) => { window.__dropFolder = folder; }, files);
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
    rmSync(files, { recursive: true, force: true });
  });

  test('calls go through chrome.webview with their own ids and settle with the core\'s answers', async () => {
    assert.equal(await page.evaluate(() => window.Velmora.__bridge), 'native');
    const calls = await page.evaluate(() => window.__hostCalls);
    assert.ok(calls.some((c) => c.op === 'GetProfiles'), JSON.stringify(calls.map((c) => c.op)));
    assert.equal(new Set(calls.map((c) => c.id)).size, calls.length, 'two calls shared an id');
    const results = await page.evaluate(async () => {
      const a = window.Velmora.app();
      const [profiles, refused] = await Promise.all([
        a.GetProfiles(),
        a.AddTile('нет такого вида', 'x', 'y').then(() => 'resolved', (e) => e instanceof window.Velmora.BridgeError && String(e)),
      ]);
      return { current: profiles.currentId, refused };
    });
    assert.equal(typeof results.current, 'number');
    assert.match(results.refused, /./);
    assert.deepEqual(page.pageErrors, []);
  });

  test('an event of the core reaches the page as a message', async () => {
    const before = await page.locator('#tab-home .chip').count();
    await call(app, 'AddTile', 'site', 'Росфинмониторинг', 'https://fedsfm.ru');
    await page.waitForFunction((n) => document.querySelectorAll('#tab-home .chip').length > n, before);
  });

  test('a template is dragged out as a download from the page\'s origin, not as a file address', async () => {
    const file = join(files, 'Анкета.docx');
    writeFileSync(file, 'анкета');
    await call(app, 'AddTemplates', [file]);
    await page.waitForFunction(() => document.querySelectorAll('#tplGrid .tpl-tile').length > 0);
    const [t] = await call(app, 'ListTemplates');
    const dragged = await page.locator('#tplGrid').evaluate((grid) => {
      const tile = grid.querySelector('.tpl-tile');
      const dt = new DataTransfer();
      tile.dispatchEvent(new DragEvent('dragstart', { bubbles: true, cancelable: true, dataTransfer: dt }));
      const out = { download: dt.getData('DownloadURL'), uris: dt.getData('text/uri-list') };
      tile.dispatchEvent(new DragEvent('dragend', { bubbles: true }));
      return out;
    });
    assert.equal(dragged.download, `application/octet-stream:${t.file}:${new URL(app.url).origin}/tplfile/${t.id}`);
    assert.equal(dragged.uris, '');
    const drags = (await page.evaluate(() => window.__hostCalls)).filter((c) => c.op === 'SetDragging');
    assert.deepEqual(drags.slice(-2).map((c) => c.args), [[true], [false]]);
  });

  test('files dropped onto the grid reach AddTemplates as the host\'s paths', async () => {
    writeFileSync(join(files, 'Договор.docx'), 'договор');
    const before = (await call(app, 'ListTemplates')).length;
    const toast = await toastAfter(page, 'ok', () =>
      page.locator('#tplGrid').evaluate((grid) => {
        const dt = new DataTransfer();
        dt.items.add(new File(['договор'], 'Договор.docx'));
        grid.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));
      }));
    assert.equal(toast, 'Шаблон добавлен');
    const added = (await page.evaluate(() => window.__hostCalls)).filter((c) => c.op === 'AddTemplates').pop();
    assert.deepEqual(added.args, [[join(files, 'Договор.docx')]]);
    assert.equal((await call(app, 'ListTemplates')).length, before + 1);
  });
});
