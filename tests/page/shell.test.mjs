// The page shell against the real core: the profile bar, error toasts, themes, the stored tab
// order, and escaping of names that carry markup.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { call, launchBrowser, openPanel, startVelmora, toastAfter, waitText } from './harness.mjs';

const HOSTILE = '<img src=x onerror="window.__pwned=1">';

async function selectedProfile(page) {
  return page.evaluate(() => {
    const sel = document.getElementById('profileSel');
    return sel.options[sel.selectedIndex]?.textContent ?? null;
  });
}

async function answerPrompt(page, text) {
  const field = page.locator('#overlay .modal input');
  await field.waitFor();
  const shown = await field.inputValue();
  await field.fill(text);
  await page.click('#overlay [data-act="ok"]');
  return shown;
}

describe('page shell', () => {
  let app;
  let browser;
  let page;

  before(async () => {
    app = await startVelmora();
    browser = await launchBrowser();
    page = await openPanel(browser, app);
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
  });

  test('profiles are added, renamed, switched and deleted through the profile bar', async () => {
    const first = (await call(app, 'GetProfiles')).profiles[0];
    await call(app, 'SaveTrack', { id: 0, name: 'Отчёт первого профиля', steps: [{ title: 'Шаг' }] });
    const deleteButton = page.locator('#btnProfDel');
    assert.equal(await deleteButton.evaluate((b) => getComputedStyle(b).visibility), 'hidden');

    // A name with markup is shown as text and runs nothing.
    await page.click('#btnProfAdd');
    assert.equal(await answerPrompt(page, HOSTILE), '');
    await page.waitForFunction((n) => document.getElementById('profileSel').options.length === n, 2);
    await waitText(page, '#profileSel option:checked', HOSTILE);
    assert.equal(await page.locator('#profileSel img, .profilebar img').count(), 0);
    assert.equal(await deleteButton.evaluate((b) => getComputedStyle(b).visibility), 'visible');
    // The new profile is current, and the deadlines tab was drawn again for it.
    await page.click('.tab[data-tab="deadlines"]');
    await waitText(page, '#trackList', 'Сроков пока нет — нажмите «+ Срок».');

    await page.click('#btnProfRen');
    assert.equal(await answerPrompt(page, '  Ромашка  '), HOSTILE);
    await waitText(page, '#profileSel option:checked', 'Ромашка');
    const view = await call(app, 'GetProfiles');
    const added = view.profiles.find((p) => p.id !== first.id);
    assert.equal(added.name, 'Ромашка');
    assert.equal(view.currentId, added.id);

    await page.selectOption('#profileSel', String(first.id));
    await waitText(page, '#trackList .track-card .track-name', 'Отчёт первого профиля');
    assert.equal((await call(app, 'GetProfiles')).currentId, first.id);

    // Escape leaves a confirmation unanswered: nothing is deleted.
    await page.selectOption('#profileSel', String(added.id));
    await waitText(page, '#trackList', 'Сроков пока нет — нажмите «+ Срок».');
    await deleteButton.click();
    await waitText(page, '#overlay .modal-text', 'Удалить профиль «Ромашка» со всеми его шаблонами, правилами, журналом и записями? Это необратимо.');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#overlay').isVisible(), false);
    assert.equal((await call(app, 'GetProfiles')).profiles.length, 2);

    await deleteButton.click();
    await page.click('#overlay [data-act="ok"]');
    await page.waitForFunction(() => document.getElementById('profileSel').options.length === 1);
    assert.equal(await selectedProfile(page), first.name);
    assert.deepEqual((await call(app, 'GetProfiles')).profiles.map((p) => p.id), [first.id]);
    assert.equal(await deleteButton.evaluate((b) => getComputedStyle(b).visibility), 'hidden');
    await waitText(page, '#trackList .track-card .track-name', 'Отчёт первого профиля');
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  });

  test("the core's error reaches the user as an error toast", async () => {
    // A profile the page still lists is deleted behind its back (another profile than the
    // current one: no "profile:changed"); choosing it fails in the core.
    const current = (await call(app, 'GetProfiles')).currentId;
    const gone = await call(app, 'AddProfile', 'Временный');
    await call(app, 'SwitchProfile', current);
    await page.waitForFunction(() => document.getElementById('profileSel').options.length === 2);
    await waitText(page, '#profileSel option:checked', 'Основной');
    await call(app, 'DeleteProfile', gone);
    assert.equal(
      await toastAfter(page, 'err', () => page.selectOption('#profileSel', String(gone))),
      'профиль не найден',
    );
    await page.waitForFunction(() => document.getElementById('profileSel').options.length === 1);
    assert.equal(await selectedProfile(page), 'Основной');
  });

  test('themes switch the colour variables of the page and the scheme of native controls', async () => {
    const look = () =>
      page.evaluate(() => {
        const style = getComputedStyle(document.body);
        return {
          theme: document.body.dataset.theme,
          bg: style.getPropertyValue('--bg').trim(),
          accent: style.getPropertyValue('--accent').trim(),
          danger: style.getPropertyValue('--danger').trim(),
          background: style.backgroundColor,
          scheme: getComputedStyle(document.documentElement).colorScheme,
        };
      });
    // The theme module's own function; the page's modules hang nothing on a global.
    const apply = (key) => page.evaluate((k) => import('/js/theme.js').then((m) => m.applyTheme(k)), key);

    await apply('light');
    assert.deepEqual(await look(), {
      theme: 'light', bg: '#f3f4f9', accent: '#3652cc', danger: '#b82c45', background: 'rgb(243, 244, 249)', scheme: 'light',
    });
    // "gold" shares the dark theme's status colours.
    await apply('gold');
    assert.deepEqual(await look(), {
      theme: 'gold', bg: '#191510', accent: '#d9a83d', danger: '#ef6f80', background: 'rgb(25, 21, 16)', scheme: 'dark',
    });
    await apply('no-such-theme');
    assert.deepEqual(await look(), {
      theme: 'dark', bg: '#12141c', accent: '#4a68ea', danger: '#ef6f80', background: 'rgb(18, 20, 28)', scheme: 'dark',
    });
  });
});

describe('stored tab order', () => {
  const dataDir = mkdtempSync(join(tmpdir(), 'velmora-page-tabs-'));
  const order = ['notepad', 'deadlines', 'settings', 'home', 'docs', 'requisites'];
  let app;
  let browser;

  before(async () => {
    writeFileSync(join(dataDir, 'config.json'), JSON.stringify({ settings: { tabOrder: order } }));
    app = await startVelmora({ dataDir });
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
    rmSync(dataDir, { recursive: true, force: true });
  });

  test('the tab bar follows the order of the settings', async (t) => {
    const offered = await call(app, 'GetConfig').then(() => true, () => false);
    if (!offered) return t.skip('the core does not offer GetConfig yet');
    const page = await openPanel(browser, app);
    const keys = await page.locator('nav.tabs .tab').evaluateAll((tabs) => tabs.map((b) => b.dataset.tab));
    assert.deepEqual(keys, order);
    assert.deepEqual(page.pageErrors, []);
  });
});
