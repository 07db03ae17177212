// The vault's lock against the real program in browser mode: with the lock on, the data
// folder, a backup and the user's key store give away no password, every vault call answers
// «хранилище заблокировано» until UnlockVault, and the settings switch follows the core.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, test } from 'node:test';
import { gunzipSync } from 'node:zlib';
import { call, launchBrowser, openPanel, startVelmora, waitText } from './harness.mjs';

const SECRET = 'Зонд-пароль-7319';
const LOCKED = 'хранилище заблокировано';

let browser;
let app;
let page;
const scratch = [];
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  for (const dir of scratch) rmSync(dir, { recursive: true, force: true });
});
afterEach(async () => {
  if (page) assert.deepEqual(page.pageErrors, []);
  await page?.close();
  page = null;
  await app?.stop();
  app = null;
});

function tempDir(prefix) {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  scratch.push(dir);
  return dir;
}

// Every file below the folder, gzip members unpacked (a backup is a .tar.gz).
function everyFile(dir, out = []) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    const st = statSync(path, { throwIfNoEntry: false });
    if (!st) continue;
    if (st.isDirectory()) everyFile(path, out);
    else if (st.isFile()) {
      const body = readFileSync(path);
      out.push({ path, body });
      if (name.endsWith('.gz')) out.push({ path: path + ' (unpacked)', body: gunzipSync(body) });
    }
  }
  return out;
}

function entry(resource, password) {
  return { id: 0, resource, login: 'officer', password, comment: '' };
}

test('with the lock on the machine gives away no password and every vault call waits for UnlockVault', async () => {
  const home = tempDir('velmora-lock-home-');
  const dataDir = tempDir('velmora-lock-data-');
  const env = { HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CONFIG_HOME: join(home, 'config') };
  app = await startVelmora({ dataDir, env });
  await call(app, 'SaveVaultEntry', entry('Банк', SECRET));
  const [saved] = await call(app, 'ListVault');
  assert.equal(saved.password, SECRET);
  assert.ok(existsSync(join(home, 'config', 'velmora', 'vault.key')), 'the key file of a vault without a lock');
  await call(app, 'SetVaultPassword', 'замок хранилища');
  await call(app, 'BackupNow');
  await app.stop(); // a stop locks the vault
  app = null;

  // Someone who reads every file of the user, without the lock password.
  assert.equal(existsSync(join(home, 'config', 'velmora', 'vault.key')), false, 'the key store holds no key');
  const files = everyFile(dataDir).concat(everyFile(home));
  assert.ok(files.some((f) => f.path.endsWith('.tar.gz')), 'the backup is among the files');
  for (const { path, body } of files) {
    assert.equal(body.indexOf(Buffer.from(SECRET)), -1, `${path} holds the password`);
    assert.equal(body.indexOf(Buffer.from('velmora:v1:' + SECRET)), -1, path);
  }

  // The next start, even under another user's home: locked until the password is given.
  app = await startVelmora({ dataDir });
  const id = saved.id;
  const guarded = [
    ['ListVault'],
    ['SaveVaultEntry', entry('Новый', 'x')],
    ['SaveVaultEntry', { ...saved, password: '' }],
    ['MoveVaultEntry', id, 1],
    ['DeleteVaultEntry', id],
    ['CopySecretToClipboard', SECRET],
    ['SetVaultPassword', 'другой'],
  ];
  for (const [op, ...args] of guarded) await assert.rejects(call(app, op, ...args), new RegExp(`^Error: ${LOCKED}$`), op);
  assert.equal(await call(app, 'VaultLockEnabled'), true);
  await assert.rejects(call(app, 'UnlockVault', 'не тот'), /неверный пароль/);
  await assert.rejects(call(app, 'ListVault'), new RegExp(LOCKED));
  await call(app, 'UnlockVault', 'замок хранилища');
  const [listed] = await call(app, 'ListVault');
  assert.equal(listed.password, SECRET);
});

test('a reset from the unlock prompt turns the settings switch off at once', async () => {
  app = await startVelmora();
  await call(app, 'SaveVaultEntry', entry('Банк', 'x'));
  await call(app, 'SetVaultPassword', 'замок');
  page = await openPanel(browser, app);
  await page.click('.tab[data-tab="settings"]');
  await page.waitForFunction(() => document.getElementById('setVaultLock').checked === true);
  await page.click('#btnVault');
  await waitText(page, '#overlay h3', '🔑 Пароль хранилища');
  await page.click('#overlay [data-act="forgot"]');
  await page.click('#overlay [data-act="reset"]');
  await waitText(page, '#overlay .vault-list', 'Записей нет. Нажмите «＋ Добавить».');
  await page.waitForFunction(() => document.getElementById('setVaultLock').checked === false);
  assert.equal(await call(app, 'VaultLockEnabled'), false);
});

test('the restore dialog says a locked copy opens anywhere with the lock password', async () => {
  app = await startVelmora();
  await call(app, 'SaveVaultEntry', entry('Банк', 'x'));
  await call(app, 'SetVaultPassword', 'замок');
  const made = await call(app, 'BackupNow');
  page = await openPanel(browser, app);
  await page.click('.tab[data-tab="settings"]');
  // The day's automatic copy, made before the lock, may be listed beside it.
  const locked = page.locator(`#backupList .backup-row[title="${made.path}"]`);
  await locked.locator('[data-act="restore"]').click();
  const box = page.locator('#overlay .modal');
  await box.waitFor();
  assert.match(await box.textContent(), /пароли откроются с этим паролем/);
  assert.doesNotMatch(await box.textContent(), /в копию не входит/);
  await box.locator('[data-act="cancel"]').click();
});
