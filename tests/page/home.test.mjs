// The home tab against the real core: the counterparty input's states, the templates grid
// (icons, edit mode, drops from the file manager), the tile dialog and the scripts row.
import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { call, emulateDesktopHost, launchBrowser, openPanel, startVelmora, toastAfter, waitText } from './harness.mjs';

// The state of the counterparty card after typing the text.
async function typeQuery(page, text) {
  await page.fill('#egrulInput', text);
  // Typing clears the hint; a number's hint comes back with the core's answer.
  if (/^[0-9]+$/.test(text.trim())) await page.waitForFunction(() => document.getElementById('egrulHint').textContent !== '');
  return page.evaluate(() => ({
    hint: document.getElementById('egrulHint').textContent,
    hintClass: document.getElementById('egrulHint').className,
    invalid: document.getElementById('egrulInput').classList.contains('invalid'),
    egrul: !document.getElementById('btnEgrul').disabled,
    others: ['btnListOrg', 'btnFssp', 'btnCourts', 'btnBankrot'].map((id) => !document.getElementById(id).disabled),
  }));
}

describe('home tab', () => {
  let app;
  let browser;
  let page;
  let exeDir;
  let files;

  before(async () => {
    // A copy of the program of its own, so that its scripts folder (beside it) is this test's;
    // with browser mode's own program where the build has one beside it.
    exeDir = mkdtempSync(join(tmpdir(), 'velmora-page-exe-'));
    const bin = join(exeDir, 'velmora');
    for (const name of ['velmora', 'velmora-serve']) {
      const source = join(dirname(process.env.VELMORA_BIN), name);
      if (!existsSync(source)) continue;
      copyFileSync(source, join(exeDir, name));
      chmodSync(join(exeDir, name), 0o755);
    }
    files = mkdtempSync(join(tmpdir(), 'velmora-page-files-'));
    app = await startVelmora({ bin });
    browser = await launchBrowser();
    page = await openPanel(browser, app);
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
    if (exeDir) rmSync(exeDir, { recursive: true, force: true });
    if (files) rmSync(files, { recursive: true, force: true });
  });

  test('the counterparty input validates numbers and sets the buttons', async () => {
    const all = [true, true, true, true];
    const none = [false, false, false, false];
    assert.deepEqual(await typeQuery(page, ''), { hint: '', hintClass: 'egrul-hint', invalid: false, egrul: false, others: none });

    let s = await typeQuery(page, '1234567894');
    assert.equal(s.hint, '✓ ИНН юрлица');
    assert.match(s.hintClass, /\bok\b/);
    assert.equal(s.egrul, true);
    assert.deepEqual(s.others, all);

    s = await typeQuery(page, '12345678945');
    assert.equal(s.hint, 'ИНН — 10/12 цифр, ОГРН — 13/15');
    assert.equal(s.egrul, false);
    assert.equal(s.invalid, false);
    assert.deepEqual(s.others, all);

    s = await typeQuery(page, '12345678945а');
    assert.equal(s.hint, 'текстовый запрос — поиск через Лист-Орг');
    assert.equal(s.egrul, false);
    assert.deepEqual(s.others, all);

    s = await typeQuery(page, '1234567890128');
    assert.equal(s.hint, 'контрольная цифра ОГРН не сходится');
    assert.match(s.hintClass, /\berr\b/);
    assert.equal(s.invalid, true);
    assert.equal(s.egrul, false);
    assert.equal(await page.locator('#egrulInput').evaluate((el) => getComputedStyle(el).borderTopColor),
      await page.evaluate(() => {
        const probe = document.createElement('span');
        probe.style.color = 'var(--danger)';
        document.body.appendChild(probe);
        const c = getComputedStyle(probe).color;
        probe.remove();
        return c;
      }));

    // Blanks around a valid number are no part of it.
    s = await typeQuery(page, '  1234567890127 ');
    assert.equal(s.hint, '✓ ОГРН');
    assert.equal(s.invalid, false);
    assert.equal(s.egrul, true);
  });

  test('Enter searches the directory for anything but a valid number', async () => {
    await typeQuery(page, '12345678945');
    // Browser mode opens nothing; the refusal names the address that was asked for.
    assert.match(
      await toastAfter(page, 'err', () => page.press('#egrulInput', 'Enter')),
      /search\?type=all&val=12345678945/,
    );
  });

  test('template tiles show icons by extension and refuse a drag in edit mode', async () => {
    const names = ['README', 'Анкета.DOCX', 'Отчёт.pdf', 'Форма.ods', 'Схема.jpeg', 'Архив.7z', '<b>жирный&amp;.txt'];
    const paths = names.map((n) => {
      const p = join(files, n);
      writeFileSync(p, 'содержимое ' + n);
      return p;
    });
    await call(app, 'AddTemplates', paths);
    await page.waitForFunction((n) => document.querySelectorAll('#tplGrid .tpl-tile').length === n, names.length);
    const shown = await page.$$eval('#tplGrid .tpl-tile', (tiles) =>
      tiles.map((t) => [t.querySelector('.tpl-name').textContent, t.querySelector('.tpl-icon').textContent]));
    assert.deepEqual(new Map(shown), new Map([
      ['README', '📎'], ['Анкета.DOCX', '📄'], ['Отчёт.pdf', '📕'], ['Форма.ods', '📊'],
      ['Схема.jpeg', '🖼️'], ['Архив.7z', '🗜️'], ['<b>жирный&amp;.txt', '📃'],
    ]));
    assert.equal(await page.locator('#tplGrid b').count(), 0);
    assert.match(await page.locator('#tplGrid .tpl-tile').first().getAttribute('title'), /\(добавлен \d\d\.\d\d\.\d{4}\)$/);

    // Outside edit mode a drag offers the file as a download from this page's server.
    const start = (grid) => {
      const tile = grid.querySelector('.tpl-tile');
      const dt = new DataTransfer();
      const ev = new DragEvent('dragstart', { bubbles: true, cancelable: true, dataTransfer: dt });
      tile.dispatchEvent(ev);
      // (The allowed effect of a synthetic drag cannot be set, so it is not looked at here; the
      // desktop test sees the copy action arrive.)
      const out = { refused: ev.defaultPrevented, data: dt.getData('DownloadURL'),
        faded: tile.classList.contains('dragging') };
      tile.dispatchEvent(new DragEvent('dragend', { bubbles: true }));
      out.restored = !tile.classList.contains('dragging');
      return out;
    };
    const id = (await call(app, 'ListTemplates'))[0].id;
    const name = (await call(app, 'ListTemplates'))[0].file;
    const free = await page.locator('#tplGrid').evaluate(start);
    assert.equal(free.refused, false);
    assert.equal(free.data, `application/octet-stream:${name}:${new URL(app.url).origin}/tplfile/${id}`);
    assert.equal(free.faded, true);
    assert.equal(free.restored, true);

    await page.click('#btnEditTpl');
    await waitText(page, '#btnEditTpl', 'Готово');
    assert.equal(await page.locator('#tplGrid .tpl-tile[draggable="true"]').count(), 0);
    const editing = await page.locator('#tplGrid').evaluate(start);
    assert.equal(editing.refused, true);
    assert.equal(editing.data, '');
    assert.equal(editing.faded, false);
    // In edit mode a click renames or deletes, and opens no menu.
    await page.locator('#tplGrid .tpl-tile').first().click({ position: { x: 10, y: 40 } });
    assert.equal(await page.locator('.ctx-menu').count(), 0);
    await page.click('#btnEditTpl');
    await waitText(page, '#btnEditTpl', 'Редактировать');
  });

  test('files dropped onto the grid are added; a folder among them is refused', async () => {
    const file = join(files, 'Договор поставки.docx');
    const folder = join(files, 'Папка');
    writeFileSync(file, 'договор');
    mkdirSync(folder, { recursive: true });
    const before = (await call(app, 'ListTemplates')).length;
    const centre = await page.locator('#tplGrid').evaluate((g) => {
      const r = g.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    });

    // A drop elsewhere in the window adds nothing.
    await page.evaluate(([p]) => window.Velmora.__dispatch('files:dropped', [[p], 5, 5]), [file]);
    await page.waitForTimeout(300);
    assert.equal((await call(app, 'ListTemplates')).length, before);

    await page.evaluate(([paths, x, y]) => window.Velmora.__dispatch('files:dropped', [paths, x, y]),
      [[file, folder], ...centre]);
    await page.locator('#toasts .toast.err', { hasText: /^Не добавлено: папки не поддерживаются: Папка$/ }).waitFor();
    await page.waitForFunction(() =>
      [...document.querySelectorAll('#tplGrid .tpl-name')].some((n) => n.textContent === 'Договор поставки.docx'));

    await page.evaluate(([paths, x, y]) => window.Velmora.__dispatch('files:dropped', [paths, x, y]),
      [[file], ...centre]);
    await page.locator('#toasts .toast.ok', { hasText: /^Шаблон добавлен$/ }).waitFor();
    await page.waitForFunction(() =>
      [...document.querySelectorAll('#tplGrid .tpl-name')].some((n) => n.textContent === 'Договор поставки (2).docx'));
  });

  test('items that have no local path are named in a toast, and the files beside them are added', async () => {
    const file = join(files, 'Рядом.docx');
    writeFileSync(file, 'рядом');
    const centre = await page.locator('#tplGrid').evaluate((g) => {
      const r = g.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    });
    const err = await toastAfter(page, 'err', () => page.evaluate(([paths, x, y]) =>
      window.Velmora.__dispatch('files:dropped', [paths, x, y, ['Форма.docx', 'Отчёт.pdf']]), [[file], ...centre]));
    assert.equal(err, 'Не добавлено: нет доступа как к файлу (откройте сетевую папку в файловом менеджере): Форма.docx, Отчёт.pdf');
    await page.waitForFunction(() =>
      [...document.querySelectorAll('#tplGrid .tpl-name')].some((n) => n.textContent === 'Рядом.docx'));
  });

  test('a double click on a template opens the file without a menu; a single click opens the menu', async () => {
    const opened = [];
    await page.route('**/api/call', (route) => {
      const body = route.request().postDataJSON();
      if (body.op !== 'OpenTemplate') return route.continue();
      opened.push(body.args[0]);
      return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ result: null }) });
    });
    try {
      const tile = page.locator('#tplGrid .tpl-tile').first();
      const id = Number(await tile.getAttribute('data-id'));
      // Whether a menu shows at any moment, also between the two clicks.
      await page.evaluate(() => {
        window.__menuSeen = false;
        new MutationObserver(() => {
          if (document.querySelector('.ctx-menu')) window.__menuSeen = true;
        }).observe(document.body, { childList: true });
      });
      await tile.dblclick();
      await page.waitForTimeout(700); // past the double-click time
      assert.equal(await page.evaluate(() => window.__menuSeen), false, 'a menu came up for the double click');
      assert.deepEqual(opened, [id]);

      await tile.click();
      await page.locator('.ctx-menu').waitFor();
      assert.deepEqual(await page.locator('.ctx-menu [role="menuitem"]').allTextContents(),
        ['Открыть', 'Копировать на рабочий стол', 'Копировать как файл (Ctrl+V в папку)']);
      await page.keyboard.press('Escape');
      // Enter on a focused tile opens it, as the double click does.
      await tile.focus();
      await page.keyboard.press('Enter');
      for (let i = 0; i < 50 && opened.length < 2; i++) await page.waitForTimeout(100);
      assert.deepEqual(opened, [id, id]);
      assert.equal(await page.locator('.ctx-menu').count(), 0);
    } finally {
      await page.unroute('**/api/call');
    }
  });

  test('in the desktop window the grid is drawn only once the folder address is known', async () => {
    let answer;
    const held = new Promise((r) => { answer = r; });
    const desktop = await browser.newPage({ viewport: { width: 380, height: 760 } });
    try {
      await desktop.route('**/api/call', async (route) => {
        if (route.request().postDataJSON().op === 'TemplatesFolderURI') await held;
        return route.continue();
      });
      await desktop.addInitScript(emulateDesktopHost);
      await desktop.goto(app.url);
      await desktop.waitForFunction(() => window.Velmora && window.Velmora.__bridge === 'native');
      await desktop.waitForTimeout(500);
      assert.equal(await desktop.locator('#tplGrid .tpl-tile').count(), 0, 'a tile came before the folder address');
      answer();
      await desktop.locator('#tplGrid .tpl-tile[draggable="true"]').first().waitFor();
      const uris = await desktop.locator('#tplGrid').evaluate((grid) => {
        const dt = new DataTransfer();
        grid.querySelector('.tpl-tile').dispatchEvent(new DragEvent('dragstart', { bubbles: true, cancelable: true, dataTransfer: dt }));
        grid.querySelector('.tpl-tile').dispatchEvent(new DragEvent('dragend', { bubbles: true }));
        return dt.getData('text/uri-list');
      });
      assert.match(uris, /^file:\/\/\/.+\r\n$/);
    } finally {
      await desktop.close();
    }
  });

  test('the tile dialog names a tile from its target and fills from the program picker', async () => {
    const cases = [
      ['site', 'C:\\Docs\\Reports', 'Reports', '#sites'],
      ['site', 'https://example.org/docs/Отчёты/', 'Отчёты', '#sites'],
      ['action', '/usr/bin/gnome-calculator', 'gnome-calculator', '#actions'],
    ];
    for (const [kind, target, name, row] of cases) {
      await page.click(`#tab-home .add-tile[data-kind="${kind}"]`);
      const box = page.locator('#overlay .modal');
      await box.locator('[data-field="target"]').fill(target);
      await box.locator('[data-act="save"]').click();
      await box.waitFor({ state: 'detached' });
      await page.waitForFunction(([r, n]) =>
        [...document.querySelectorAll(r + ' .chip-label')].some((c) => c.textContent.endsWith(' ' + n)), [row, name]);
    }
    const tiles = (await call(app, 'ListTiles')).slice(-cases.length);
    assert.deepEqual(tiles.map((t) => [t.kind, t.name, t.target]), cases.map(([k, t, n]) => [k, n, t]));

    // The picker's path with a blank goes in quotes, so that arguments can follow it; the name
    // loses the script's extension.
    await page.route('**/api/call', async (route) => {
      const body = route.request().postDataJSON();
      if (body && body.op === 'PickProgram') {
        await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ result: '/opt/My Tools/backup.sh' }) });
      } else {
        await route.continue();
      }
    });
    await page.click('#tab-home .add-tile[data-kind="action"]');
    const box = page.locator('#overlay .modal');
    assert.equal(await box.locator('h3').textContent(), 'Новое действие');
    await box.locator('[data-act="pick"]').click();
    await page.waitForFunction(() => document.querySelector('#overlay [data-field="name"]').value === 'backup');
    assert.equal(await box.locator('[data-field="target"]').inputValue(), '"/opt/My Tools/backup.sh"');
    await box.locator('[data-act="cancel"]').click();
    await page.unroute('**/api/call');

    // A site's delete mark keeps its place while hidden.
    const mark = page.locator('#sites .chip .chip-mark.del').first();
    assert.equal(await mark.evaluate((m) => getComputedStyle(m).visibility), 'hidden');
  });

  test('a folder chip in edit mode opens nothing, and offers edit, delete and add', async () => {
    const folder = join(files, 'Входящие');
    mkdirSync(folder, { recursive: true });
    await call(app, 'AddTile', 'folder', 'Входящие', folder);
    const chip = page.locator('#folders .chip', { hasText: 'Входящие' });
    await chip.waitFor();
    assert.equal(await chip.getAttribute('title'), folder);
    await page.click('#btnEditFolders');
    await waitText(page, '#btnEditFolders', 'Готово');
    await page.locator('#folders .add-folder').waitFor();
    await chip.locator('.chip-label').click();
    await page.waitForTimeout(300);
    // Browser mode would refuse an open with an error toast; none came.
    assert.equal(await page.locator('#toasts .toast.err:has-text("Входящие")').count(), 0);
    await chip.locator('[data-act="edit"]').click();
    assert.equal(await page.locator('#overlay .modal h3').textContent(), 'Изменить');
    assert.equal(await page.locator('#overlay [data-field="target"]').inputValue(), folder);
    await page.locator('#overlay [data-act="cancel"]').click();
    await page.click('#btnEditFolders');
  });

  test('a script put into the scripts folder appears when the panel is shown again', async () => {
    for (const t of await call(app, 'ListTiles')) if (t.kind === 'action') await call(app, 'DeleteTile', t.id);
    await waitText(page, '#actions', 'пусто — «＋ добавить» или положите .sh в папку «📁 Скрипты»');
    const scripts = join(exeDir, 'scripts');
    mkdirSync(scripts, { recursive: true });
    writeFileSync(join(scripts, 'Выгрузка.sh'), 'echo ok\n');
    await page.evaluate(() => window.Velmora.__dispatch('panel:shown', []));
    await waitText(page, '#actions .chip.script', 'Scr Выгрузка');
    assert.equal(await page.locator('#actions .chip.script').getAttribute('title'),
      'Скрипт из папки scripts: ' + join(scripts, 'Выгрузка.sh'));
    assert.equal(page.pageErrors.length, 0, String(page.pageErrors));
  });
});
