// The "Резервная копия" section of the settings tab against the real core: a copy made from the
// page is listed with its date and size, restoring it asks first (with the vault-key note) and
// brings the data back, and the import from a file is refused in browser mode.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, afterEach, before, beforeEach, test } from 'node:test';
import { call, launchBrowser, openPanel, startVelmora, toastAfter } from './harness.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

let app;
let page;
beforeEach(async () => {
  app = await startVelmora({ now: '2026-03-10 14:05:00' });
});
afterEach(async () => {
  if (page) assert.deepEqual(page.pageErrors, []);
  await page?.close();
  page = null;
  await app?.stop();
});

const box = () => page.locator('#overlay .modal');
const rows = () => page.locator('#backupList .backup-row');

async function noteTitles() {
  return (await call(app, 'ListNotes')).map((n) => n.title).sort();
}

test('a copy made on the page is listed, and restoring it asks first and brings the data back', async () => {
  await call(app, 'AddNote', 'до копии');
  page = await openPanel(browser, app);
  await page.click('.tab[data-tab="settings"]');
  // The daily copy of the first scheduler pass may already be listed; the count grows by one.
  await page.waitForSelector('#backupList .backup-row, #backupList .backup-empty');
  const before = await rows().count();
  assert.equal(await toastAfter(page, 'ok', () => page.click('#btnBackupNow')), 'Резервная копия создана');
  await page.waitForFunction((n) => document.querySelectorAll('#backupList .backup-row').length === n + 1, before);

  const first = rows().first();
  assert.match(await first.locator('.backup-when').textContent(), /^10\.03\.2026 14:0\d/);
  assert.match(await first.locator('.backup-size').textContent(), /^\d+(,\d)? (Б|КБ|МБ)$/);

  await call(app, 'AddNote', 'после копии');
  await first.locator('[data-act="restore"]').click();
  await box().waitFor();
  assert.match(await box().textContent(), /Ключ хранилища паролей в копию не входит/);
  // Cancel changes nothing.
  await box().locator('[data-act="cancel"]').click();
  assert.deepEqual(await noteTitles(), ['до копии', 'после копии']);

  await rows().first().locator('[data-act="restore"]').click();
  await box().locator('[data-act="ok"]').click();
  await page.locator('#toasts .toast.ok', { hasText: 'Данные восстановлены из копии' }).waitFor();
  assert.deepEqual(await noteTitles(), ['до копии']);
  // The data as it was before is listed as its own copy.
  await page.waitForSelector('#backupList .backup-kind:text("до восстановления")');
});

test('the daily switch is saved with the settings; a file import is refused in the browser', async () => {
  page = await openPanel(browser, app);
  await page.click('.tab[data-tab="settings"]');
  await page.waitForFunction(() => document.getElementById('setAutoBackup').checked === true);
  await page.locator('#setAutoBackup').uncheck();
  assert.equal(await toastAfter(page, 'ok', () => page.click('#btnSaveSettings')), 'Настройки сохранены');
  assert.equal((await call(app, 'GetSettings')).autoBackup, false);

  assert.match(await toastAfter(page, 'err', () => page.click('#btnBackupImport')), /недоступно в браузере/);

  // "Сохранить копию…" becomes a download of the archive.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#btnBackupExport')]);
  assert.match(download.suggestedFilename(), /^velmora-2026-03-10_14-0\d-\d\d\.tar\.gz$/);
  const body = readFileSync(await download.path());
  assert.deepEqual([...body.subarray(0, 2)], [0x1f, 0x8b]); // gzip
});
