// The password vault dialog and the settings tab against the real core: what the user does in
// the page, checked in the page and in the store and settings behind it.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';
import { call, launchBrowser, openPanel, startVelmora, toastAfter, waitText } from './harness.mjs';

const HOSTILE = '<img src=x onerror="window.__pwned=1">';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// A fresh program and page for every test: the lock is common to all profiles.
let app;
let page;
beforeEach(async () => {
  app = await startVelmora();
});
afterEach(async () => {
  if (page) assert.deepEqual(page.pageErrors, []);
  await page?.close();
  page = null;
  await app?.stop();
});

function entry(resource, login, password, comment = '') {
  return { id: 0, resource, login, password, comment };
}

const box = () => page.locator('#overlay .modal');

describe('vault dialog', () => {
  test('without a lock the key button lists the entries at once; a card shows its password only on the eye', async () => {
    await call(app, 'SaveVaultEntry', entry('ФНС ' + HOSTILE, 'ivanov', 'p@ss<1>'));
    await call(app, 'SaveVaultEntry', entry('Банк', '', 'b'));
    page = await openPanel(browser, app);
    await page.click('#btnVault');
    await waitText(page, '#overlay .vault-top h3', '🔑 Пароли');
    // The box is drawn first and the list when the core has answered.
    await page.waitForFunction(() => document.querySelectorAll('#overlay .vault-res').length === 2);
    assert.deepEqual(await page.locator('#overlay .vault-res').allTextContents(), ['ФНС ' + HOSTILE, 'Банк']);

    const card = page.locator('#overlay .vault-card').first();
    await card.locator('.vault-head').click();
    await waitText(page, '#overlay .vault-card:first-child .vault-arrow', '▾');
    const password = card.locator('.vault-field', { hasText: 'Пароль' });
    assert.equal((await password.locator('.vault-value').textContent()).trim(), '••••••••');
    await password.locator('[data-act="eye"]').click();
    assert.equal((await card.locator('.vault-field', { hasText: 'Пароль' }).locator('.vault-value').textContent()).trim(), 'p@ss<1>');
    assert.equal(await card.locator('[data-act="eye"]').getAttribute('title'), 'Скрыть');

    // "↑" on the first entry changes nothing; "↓" moves it below the second.
    await card.locator('[data-act="up"]').click();
    await card.locator('[data-act="down"]').click();
    await page.waitForFunction(() => document.querySelector('#overlay .vault-res')?.textContent === 'Банк');
    assert.deepEqual((await call(app, 'ListVault')).map((e) => e.resource), ['Банк', 'ФНС ' + HOSTILE]);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  });

  test('a copied password leaves the clipboard after its keeping time, a copied login stays', async () => {
    await app.stop();
    app = await startVelmora({ env: { VELMORA_SECRET_CLIPBOARD_MS: '1500' } });
    await call(app, 'SaveVaultEntry', entry('ФНС', 'ivanov', 'p@ss<1>'));
    page = await openPanel(browser, app);
    await page.click('#btnVault');
    const card = page.locator('#overlay .vault-card').first();
    await card.locator('.vault-head').click();
    const field = (name) => card.locator('.vault-field', { hasText: name });

    // Copied while hidden: the password itself, not its dots.
    assert.equal(
      await toastAfter(page, 'ok', () => field('Пароль').locator('[data-act="copy"]').click()),
      'Скопировано',
    );
    assert.equal(await call(app, 'ReadClipboard'), 'p@ss<1>');
    await new Promise((resolve) => setTimeout(resolve, 2000));
    assert.equal(await call(app, 'ReadClipboard'), '');

    await field('Логин').locator('[data-act="copy"]').click();
    for (let i = 0; i < 50 && (await call(app, 'ReadClipboard')) !== 'ivanov'; i++)
      await new Promise((resolve) => setTimeout(resolve, 100));
    await new Promise((resolve) => setTimeout(resolve, 2000));
    assert.equal(await call(app, 'ReadClipboard'), 'ivanov');
  });

  test('a new entry needs a resource and is saved trimmed from the form', async () => {
    page = await openPanel(browser, app);
    await page.click('#btnVault');
    await waitText(page, '#overlay .vault-list', 'Записей нет. Нажмите «＋ Добавить».');
    await page.click('#overlay [data-act="add"]');
    await waitText(page, '#overlay .vault-top h3', 'Новая запись');
    await page.fill('#vaultRes', '   ');
    assert.equal(
      await toastAfter(page, 'err', () => page.click('#overlay [data-act="save"]')),
      'Укажите ресурс',
    );
    await page.fill('#vaultRes', '  Госуслуги  ');
    await page.fill('#vaultLogin', 'user');
    await page.fill('#vaultPass', ' secret ');
    await page.click('#overlay [data-act="save"]');
    await waitText(page, '#overlay .vault-res', 'Госуслуги');
    const [saved] = await call(app, 'ListVault');
    assert.equal(saved.resource, 'Госуслуги');
    assert.equal(saved.password, ' secret ', 'the password is sent as typed');
  });

  test('a list that cannot be read again after a save comes back usable, with the error shown', async () => {
    page = await openPanel(browser, app);
    await page.click('#btnVault');
    await page.locator('#overlay .vault-list').waitFor();
    await page.click('#overlay [data-act="add"]');
    await page.fill('#vaultRes', 'Банк-клиент');
    await page.route('**/api/call', (route) =>
      route.request().postDataJSON().op === 'ListVault'
        ? route.fulfill({ status: 500, contentType: 'application/json', body: JSON.stringify({ error: 'база занята' }) })
        : route.continue());
    try {
      assert.equal(await toastAfter(page, 'err', () => page.click('#overlay [data-act="save"]')), 'база занята');
      await waitText(page, '#overlay .vault-err', 'Список не обновлён: база занята');
      await waitText(page, '#overlay .vault-top h3', '🔑 Пароли');
      assert.equal(await page.locator('#vaultRes').count(), 0);
    } finally {
      await page.unroute('**/api/call');
    }
    // Its buttons work: a new form opens, and its save lists the entries again.
    await page.click('#overlay [data-act="add"]');
    await waitText(page, '#overlay .vault-top h3', 'Новая запись');
    await page.click('#overlay [data-act="cancel"]');
    await page.locator('#overlay .vault-res', { hasText: 'Банк-клиент' }).waitFor();
    assert.ok((await call(app, 'ListVault')).some((e) => e.resource === 'Банк-клиент'));
  });

  test('with a lock a wrong password keeps the prompt with its text selected; the right one opens', async () => {
    await call(app, 'SaveVaultEntry', entry('ФНС', 'a', 'b'));
    await call(app, 'SetVaultPassword', 'верный');
    page = await openPanel(browser, app);
    await page.click('#btnVault');
    await waitText(page, '#overlay h3', '🔑 Пароль хранилища');
    const field = box().locator('input[type="password"]');
    await field.fill('неверный');
    await field.press('Enter');
    await waitText(page, '#overlay .vault-err', 'Неверный пароль');
    assert.deepEqual(
      await field.evaluate((f) => [f.selectionStart, f.selectionEnd, f.value.length, document.activeElement === f]),
      [0, 8, 8, true]
    );
    await field.fill('верный');
    await page.click('#overlay [data-act="ok"]');
    await waitText(page, '#overlay .vault-res', 'ФНС');

    // Every reopening asks again.
    await page.keyboard.press('Escape');
    await page.click('#btnVault');
    await waitText(page, '#overlay h3', '🔑 Пароль хранилища');
    await page.click('#overlay [data-act="cancel"]');
    assert.equal(await page.locator('#overlay').isHidden(), true);
  });

  test('reset from the unlock dialog leaves an empty vault without a lock, for every profile', async () => {
    await call(app, 'SaveVaultEntry', entry('Первый', '', 'x'));
    const second = await call(app, 'AddProfile', 'Второй');
    assert.ok(second);
    await call(app, 'SaveVaultEntry', entry('Второй', '', 'y'));
    await call(app, 'SetVaultPassword', 'pw');
    page = await openPanel(browser, app);
    await page.click('#btnVault');
    await page.click('#overlay [data-act="forgot"]');
    await waitText(page, '#overlay h3', 'Сбросить пароль?');
    await waitText(page, '#overlay .modal-text b', 'удалены безвозвратно');
    await page.click('#overlay [data-act="back"]');
    await waitText(page, '#overlay h3', '🔑 Пароль хранилища');
    await page.click('#overlay [data-act="forgot"]');
    await page.click('#overlay [data-act="reset"]');
    await waitText(page, '#overlay .vault-list', 'Записей нет. Нажмите «＋ Добавить».');
    assert.equal(await call(app, 'VaultLockEnabled'), false);
    const profiles = (await call(app, 'GetProfiles')).profiles;
    for (const p of profiles) {
      await call(app, 'SwitchProfile', p.id);
      assert.deepEqual(await call(app, 'ListVault'), [], p.name);
    }
  });

  test('a profile switch closes the vault and forgets the open cards and shown passwords', async () => {
    await call(app, 'SaveVaultEntry', entry('Общий', '', 'x'));
    page = await openPanel(browser, app);
    await page.click('#btnVault');
    await page.click('#overlay .vault-head');
    await page.click('#overlay [data-act="eye"]');
    await call(app, 'AddProfile', 'Другой'); // switches, "profile:changed"
    await page.locator('#overlay').waitFor({ state: 'hidden' });
    const first = (await call(app, 'GetProfiles')).profiles[0];
    await call(app, 'SwitchProfile', first.id);
    await page.waitForFunction((id) => document.getElementById('profileSel').value === String(id), first.id);
    await page.click('#btnVault');
    await waitText(page, '#overlay .vault-arrow', '▸');
    assert.equal(await page.locator('#overlay .vault-body').count(), 0);
  });
});

describe('settings tab', () => {
  test('the lock switch: different inputs are refused, then the lock is set and removed', async () => {
    page = await openPanel(browser, app);
    await page.click('.tab[data-tab="settings"]');
    await page.click('#setVaultLock');
    await waitText(page, '#overlay h3', '🔑 Пароль на хранилище');
    await page.click('#overlay [data-act="ok"]');
    await waitText(page, '#overlay .vault-err', 'Введите пароль');
    await box().locator('[data-f="first"]').fill('один');
    await box().locator('[data-f="second"]').fill('два');
    await page.click('#overlay [data-act="ok"]');
    await waitText(page, '#overlay .vault-err', 'Пароли не совпадают');
    assert.equal(await call(app, 'VaultLockEnabled'), false);
    await box().locator('[data-f="second"]').fill('один');
    assert.equal(
      await toastAfter(page, 'ok', () => box().locator('[data-f="second"]').press('Enter')),
      'Защита хранилища включена',
    );
    assert.equal(await page.locator('#setVaultLock').isChecked(), true);
    assert.equal(await call(app, 'VaultLockEnabled'), true);

    // Off: a wrong password keeps the switch on; Escape leaves it on.
    await page.click('#setVaultLock');
    await waitText(page, '#overlay h3', 'Отключить защиту');
    await box().locator('input').fill('два');
    await page.click('#overlay [data-act="ok"]');
    await waitText(page, '#overlay .vault-err', 'Неверный пароль');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.getElementById('setVaultLock').checked === true);
    await page.click('#setVaultLock');
    await box().locator('input').fill('один');
    await box().locator('input').press('Enter');
    // The toast of switching it on may still be on screen: wait for the new one.
    await page.locator('#toasts .toast.ok', { hasText: 'Защита хранилища отключена' }).waitFor({ timeout: 5000 });
    assert.equal(await page.locator('#setVaultLock').isChecked(), false);
    assert.equal(await call(app, 'VaultLockEnabled'), false);
  });

  test('the open mode governs the hidden-tab and position rows', async () => {
    page = await openPanel(browser, app);
    await page.click('.tab[data-tab="settings"]');
    const rowOff = (id) => page.evaluate((i) => document.getElementById(i).closest('.set-row').classList.contains('set-row-off'), id);
    await page.selectOption('#setTabOpen', 'edge');
    await page.check('#setTabHide');
    assert.equal(await page.locator('#setTabPos').isDisabled(), true);
    assert.equal(await rowOff('setTabPos'), true);

    await page.selectOption('#setTabOpen', 'hover');
    assert.equal(await page.locator('#setTabHide').isChecked(), false);
    assert.equal(await page.locator('#setTabHide').isDisabled(), true);
    assert.equal(await rowOff('setTabHide'), true);
    assert.equal(await page.locator('#setTabPos').isDisabled(), false);
    assert.equal(await rowOff('setTabPos'), false);

    await page.selectOption('#setTabOpen', 'edge');
    assert.equal(await page.locator('#setTabHide').isDisabled(), false);
    assert.equal(await rowOff('setTabHide'), false);
  });

  test('a missing monitor shows the primary one, and a hotkey is saved trimmed', async () => {
    const view = await call(app, 'GetSettings');
    await call(app, 'SaveSettings', { ...view, monitorId: 'unplugged-monitor', panelSide: 'left' });
    page = await openPanel(browser, app);
    await page.click('.tab[data-tab="settings"]');
    assert.equal(await page.locator('#setMonitor').inputValue(), '');
    assert.equal((await page.locator('#setMonitor option:checked').textContent()).trim(), 'Основной (по умолчанию)');
    assert.equal(await page.locator('#setSide').inputValue(), 'left');

    await page.fill('#setHotkey', '  Ctrl+Alt+K  ');
    assert.equal(await toastAfter(page, 'ok', () => page.click('#btnSaveSettings')), 'Настройки сохранены');
    const saved = await call(app, 'GetSettings');
    assert.equal(saved.hotkey, 'Ctrl+Alt+K');
    assert.equal(saved.monitorId, '', 'saving moves the panel to the primary monitor');
    await page.waitForFunction(() => document.getElementById('setHotkey').value === 'Ctrl+Alt+K');

    // This copy has no update service: the tab says so instead of offering a check that fails.
    assert.equal((await call(app, 'GetSettings')).updates, 'none');
    await waitText(page, '#updateStatus', 'служба обновлений не настроена');
    assert.equal(await page.locator('#btnCheckUpdate').isHidden(), true);

    // A long changelog at the bottom of the tab: scrolled down to its end, the save bar is still
    // in view.
    await page.evaluate(() => {
      const box = document.getElementById('updateBox');
      box.hidden = false;
      box.textContent = 'Что нового\n'.repeat(200);
      box.style.whiteSpace = 'pre-line';
      box.scrollIntoView({ block: 'end' });
    });
    const bar = await page.locator('#btnSaveSettings').boundingBox();
    const viewport = page.viewportSize();
    assert.ok(bar && bar.y >= 0 && bar.y + bar.height <= viewport.height, JSON.stringify(bar));
    assert.equal(await page.evaluate(() => {
      const r = document.getElementById('btnSaveSettings').getBoundingClientRect();
      return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)?.id;
    }), 'btnSaveSettings');
  });

  test('moving the first tab down reorders the tab bar at once and stores the order', async () => {
    page = await openPanel(browser, app);
    await page.click('.tab[data-tab="settings"]');
    const bar = () => page.locator('nav.tabs .tab').evaluateAll((bs) => bs.map((b) => b.dataset.tab));
    assert.equal((await bar())[0], 'home');
    await page.locator('#tabOrderList .tab-order-row').first().locator('[data-act="down"]').click();
    assert.deepEqual((await bar()).slice(0, 2), ['deadlines', 'home']);
    await waitText(page, '#tabOrderList .tab-order-row:first-child .tab-order-label', 'Сроки');
    assert.equal(await page.locator('#tabOrderList .tab-order-row').first().locator('[data-act="up"]').isDisabled(), true);
    for (let i = 0; i < 50; i++) {
      const order = (await call(app, 'GetSettings')).tabOrder;
      if (order && order[0] === 'deadlines') break;
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.deepEqual((await call(app, 'GetSettings')).tabOrder.slice(0, 2), ['deadlines', 'home']);
  });

  test('the theme is a preview until saved, and the calendar status warns of a missing year', async () => {
    page = await openPanel(browser, app);
    await page.click('.tab[data-tab="settings"]');
    // The tab's module is loaded when the tab is first shown; its controls are live once it has drawn.
    await page.waitForSelector('#tab-settings:not([aria-busy])');
    await page.selectOption('#setTheme', 'light');
    assert.equal(await page.evaluate(() => document.body.dataset.theme), 'light');
    assert.equal((await call(app, 'GetSettings')).theme, 'dark');
    await page.evaluate(() => import('./js/settings.js').then((m) => m.load()));
    await page.waitForFunction(() => document.body.dataset.theme === 'dark');

    const view = await call(app, 'GetSettings');
    // The years held, then a warning per year this one and the next answer from the Labour Code.
    const status = (await page.locator('#calStatus').innerText()).trim();
    const lines = [view.calendarYears.length ? 'загружены годы: ' + view.calendarYears.join(', ') : 'нет данных'];
    for (const y of view.provisionalYears)
      lines.push(`⚠ календарь на ${y} год предварительный: праздники по ТК РФ, переносы ещё не утверждены`);
    assert.ok(view.currentYearOk || view.provisionalYears.includes(new Date().getFullYear()));
    assert.equal(status, lines.join('\n'));
  });
});
