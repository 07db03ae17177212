// The "Документы", "Реквизиты" and "Блокнот" tabs against the real core: what the user does in
// the page, checked in the page and in the store behind it.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { call, launchBrowser, openPanel, startVelmora, toastAfter, waitText } from './harness.mjs';

const HOSTILE = '<img src=x onerror="window.__pwned=1">';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// Answers a prompt or confirmation box with the text (or just its danger/OK button).
async function answer(page, text) {
  const box = page.locator('#overlay .modal');
  await box.waitFor();
  if (text !== undefined) await box.locator('input').fill(text);
  await box.locator('[data-act="ok"]').click();
}

describe('documents tab', () => {
  // The receipt date is kept by the core's clock: the program is started again on a later day
  // over the same data folder.
  test('a record unmarked and marked again keeps its first receipt date', async () => {
    const dataDir = mkdtempSync(join(tmpdir(), 'velmora-docs-'));
    try {
      let app = await startVelmora({ dataDir, now: '2026-01-20 10:00:00' });
      let page;
      try {
        await call(app, 'SaveDoc', {
          id: 0, profileId: 0, requestDate: '2026-01-12', title: 'Запрос ' + HOSTILE, descr: '',
          received: false, receivedAt: '', checklist: [],
        });
        page = await openPanel(browser, app, { now: '2026-01-20 10:00:00' });
        await page.click('.tab[data-tab="docs"]');
        await waitText(page, '#docsPending .doc-dates', 'запрос 12.01.2026');
        // A plain click: the record moves to the other list at once, so the box it was is
        // gone before a check could read its state back.
        await page.click('#docsPending .doc-received');
        await waitText(page, '#docsPending', 'Нет открытых запросов.');
        await waitText(page, '#docsReceivedTitle', 'Получено (1)');
        assert.equal(await page.locator('#docsReceived').isHidden(), true, 'the section starts folded');
      } finally {
        await page?.close();
        await app.stop();
      }

      app = await startVelmora({ dataDir, now: '2026-02-03 10:00:00' });
      try {
        page = await openPanel(browser, app, { now: '2026-02-03 10:00:00' });
        await page.click('.tab[data-tab="docs"]');
        await page.click('#docsReceivedHead');
        await waitText(page, '#docsReceivedArrow', '▾');
        await waitText(page, '#docsReceived .doc-dates', 'ответ получен 20.01.2026 · запрос 12.01.2026');
        const title = await page.locator('#docsReceived .doc-received').getAttribute('title');
        assert.equal(title, 'Снять отметку (дата получения сохранится)');

        await page.click('#docsReceived .doc-received');
        await waitText(page, '#docsReceived', 'Пока ничего не получено.');
        await waitText(page, '#docsPending .doc-dates', 'запрос 12.01.2026');
        await page.click('#docsPending .doc-received');
        await waitText(page, '#docsReceived .doc-dates', 'ответ получен 20.01.2026 · запрос 12.01.2026');
        assert.equal(await page.locator('#docsReceived .doc-name').textContent(), 'Запрос ' + HOSTILE);
        assert.equal(await page.evaluate(() => window.__pwned), undefined);
        assert.deepEqual(page.pageErrors, []);
      } finally {
        await page?.close();
        await app.stop();
      }
    } finally {
      rmSync(dataDir, { recursive: true, force: true });
    }
  });

  describe('the editor and the checklist', () => {
    let app;
    let page;
    before(async () => {
      app = await startVelmora({ now: '2026-01-20 10:00:00' });
      page = await openPanel(browser, app, { now: '2026-01-20 10:00:00' });
      await page.click('.tab[data-tab="docs"]');
    });
    after(async () => {
      await page?.close();
      await app?.stop();
    });

    test('a cleared request date is refused and the dialog stays with what was typed', async () => {
      await page.click('#btnNewDoc');
      const box = page.locator('#overlay .modal');
      await waitText(page, '#overlay .modal h3', 'Новая запись');
      // DD.MM.YYYY whatever the system's locale.
      assert.equal(await box.locator('[data-f="date"]').inputValue(), '20.01.2026');
      assert.equal(await box.locator('[data-f="title"]').evaluate((el) => el === document.activeElement), true);
      await box.locator('[data-f="title"]').fill('Запрос в банк');
      await box.locator('[data-f="date"]').fill('');
      assert.equal(
        await toastAfter(page, 'err', () => box.locator('[data-act="save"]').click()),
        'укажите дату запроса',
      );
      assert.equal(await box.isVisible(), true);
      assert.equal(await box.locator('[data-f="title"]').inputValue(), 'Запрос в банк');
      for (const typed of ['31.02.2026', '2026-01-20', '20.01']) {
        await box.locator('[data-f="date"]').fill(typed);
        assert.equal(
          await toastAfter(page, 'err', () => box.locator('[data-act="save"]').click()),
          `дата запроса «${typed}» не разобрана: ожидается ДД.ММ.ГГГГ`,
        );
      }
      await box.locator('[data-act="cancel"]').click();
      assert.deepEqual(await call(app, 'ListDocs'), []);

      await page.click('#btnNewDoc');
      await box.locator('[data-f="title"]').fill('Запрос в налоговую');
      await box.locator('[data-f="date"]').fill('5.2.2026');
      await box.locator('[data-act="save"]').click();
      await box.waitFor({ state: 'detached' });
      const [saved] = await call(app, 'ListDocs');
      assert.equal(saved.requestDate, '2026-02-05');
      await call(app, 'DeleteDoc', saved.id);
    });

    test('blank checklist items are dropped; ticking an item stores the whole list without a redraw', async () => {
      await page.click('#btnNewDoc');
      const box = page.locator('#overlay .modal');
      await box.locator('[data-f="title"]').fill('Анкета клиента');
      await box.locator('[data-f="descr"]').fill('Первая строка\nвторая строка');
      await waitText(page, '#overlay .doc-cl-rows', 'пунктов нет');
      await box.locator('[data-act="cl-add"]').click();
      await box.locator('.doc-cl-text').last().fill('  Устав  ');
      await box.locator('[data-act="cl-add"]').click();
      // The text typed in the first row survives the redraw of the rows, and the new row has the focus.
      assert.equal(await box.locator('.doc-cl-text').first().inputValue(), '  Устав  ');
      assert.equal(await box.locator('.doc-cl-text').last().evaluate((el) => el === document.activeElement), true);
      await box.locator('.doc-cl-text').last().fill('   ');
      await box.locator('[data-act="save"]').click();
      await box.waitFor({ state: 'detached' });

      const [doc] = await call(app, 'ListDocs');
      assert.deepEqual(doc.checklist, [{ text: 'Устав', done: false }]);
      await waitText(page, '#docsPending .doc-dates', 'запрос 20.01.2026 · чек-лист 0/1');

      // Open the row; it stays open across the redraw that a second record brings.
      await page.click('#docsPending .doc-head');
      await call(app, 'SaveDoc', {
        id: 0, profileId: 0, requestDate: '2026-01-01', title: 'Старый запрос', descr: '',
        received: false, receivedAt: '', checklist: [],
      });
      await page.locator('#docsPending .doc-row').nth(1).waitFor();
      const row = page.locator('#docsPending .doc-row').first();
      await waitText(page, '#docsPending .doc-row.open .doc-descr', 'Первая строка\nвторая строка');

      await row.evaluate((el) => (el.__mark = 1));
      await row.locator('.doc-check-item input').check();
      await waitText(page, '#docsPending .doc-checklist-count', '1/1');
      await waitText(page, '#docsPending .doc-row.open .doc-dates', 'запрос 20.01.2026 · чек-лист 1/1');
      assert.equal(await row.locator('.doc-check-item').getAttribute('class'), 'doc-check-item done');
      for (let i = 0; i < 50; i++) {
        const [stored] = await call(app, 'ListDocs');
        if (stored.checklist[0].done) break;
        await new Promise((r) => setTimeout(r, 100));
      }
      assert.deepEqual((await call(app, 'ListDocs'))[0].checklist, [{ text: 'Устав', done: true }]);
      assert.equal(await row.evaluate((el) => el.__mark), 1, 'the tab was redrawn');
    });
  });
});

describe('requisites tab', () => {
  let app;
  let page;
  const ops = [];
  before(async () => {
    app = await startVelmora();
    page = await openPanel(browser, app);
    await page.route('**/api/call', (route) => {
      ops.push(route.request().postDataJSON());
      return route.continue();
    });
    await page.click('.tab[data-tab="requisites"]');
  });
  after(async () => {
    await page?.close();
    await app?.stop();
  });

  const card = (name) => page.locator('.company-card', { has: page.locator('.company-name', { hasText: name }) });

  test('a new company shows its 33 template lines; one card in English stays so across redraws', async () => {
    await waitText(page, '#companyList', 'Компаний пока нет — нажмите «+ Компания».');
    await page.click('#btnNewCompany');
    await answer(page, '  Альфа ' + HOSTILE + ' ');
    await card('Альфа').waitFor();
    await call(app, 'AddCompany', 'Бета');
    await card('Бета').waitFor();

    await card('Альфа').locator('.company-head').click();
    await card('Бета').locator('.company-head').click();
    const alpha = card('Альфа');
    assert.equal(await alpha.locator('.req-line').count(), 33);
    assert.equal(await alpha.locator('.req-line.section').count(), 7);
    assert.deepEqual([...new Set(await alpha.locator('.req-value').allTextContents())], ['—']);
    assert.equal(await alpha.locator('.company-name').textContent(), 'Альфа ' + HOSTILE);
    assert.equal(await alpha.locator('.req-line').first().locator('[data-act="up"]').isDisabled(), true);
    assert.equal(await alpha.locator('.req-line').last().locator('[data-act="down"]').isDisabled(), true);

    await alpha.locator('[data-act="lang"][data-lang="en"]').click();
    await waitText(page, '.company-card.open .req-line.section .req-section-name', 'General information');
    // A redraw from the store (a line added elsewhere) keeps both cards open and their languages.
    const [beta] = (await call(app, 'ListCompanies')).filter((c) => c.name === 'Бета');
    await call(app, 'AddSection', beta.id);
    await page.waitForFunction(() => document.querySelectorAll('.company-card.open')[1]?.querySelectorAll('.req-line').length === 34);
    assert.equal(await alpha.locator('.req-section-name').first().textContent(), 'General information');
    assert.equal(await alpha.locator('.req-name').first().textContent(), 'Full name');
    assert.equal(await card('Бета').locator('.req-section-name').first().textContent(), 'Основные сведения');
    assert.equal(await card('Бета').locator('.seg-btn.active').textContent(), 'Русский');

    // An empty value is not copied.
    const before = ops.length;
    assert.equal(
      await toastAfter(page, 'err', () => alpha.locator('.req-line:not(.section)').first().locator('[data-act="copy"]').click()),
      'Значение пустое',
    );
    assert.equal(ops.slice(before).some((o) => o.op === 'CopyToClipboard'), false);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  });

  test('dragging a heading to the top stores the order once, and reopening shows it', async () => {
    const alpha = card('Альфа');
    const heading = alpha.locator('.req-line.section', { hasText: 'Addresses' });
    const top = await alpha.locator('.req-line').first().boundingBox();
    const from = await heading.boundingBox();
    ops.length = 0;
    await page.mouse.move(from.x + 40, from.y + from.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 10; i++) {
      await page.mouse.move(from.x + 40, from.y + from.height / 2 + ((top.y + 2 - (from.y + from.height / 2)) * i) / 10);
    }
    assert.equal(await alpha.locator('.req-line').first().textContent().then((t) => t.startsWith('Addresses')), true);
    assert.equal(await heading.evaluate((el) => el.classList.contains('dragging')), true);
    // The order is read back once the page's call has been answered, not just sent.
    const reordered = page.waitForResponse(
      (r) => r.url().endsWith('/api/call') && r.request().postDataJSON()?.op === 'ReorderRequisites',
      { timeout: 5000 },
    );
    await page.mouse.up();
    await page.waitForFunction(() => !document.querySelector('.req-line.dragging'));

    await reordered;
    const sent = ops.map((o) => o.op).filter((op) => ['SetDragging', 'ReorderRequisites'].includes(op));
    assert.deepEqual(sent, ['SetDragging', 'SetDragging', 'ReorderRequisites']);
    assert.deepEqual(ops.filter((o) => o.op === 'SetDragging').map((o) => o.args), [[true], [false]]);

    const [stored] = (await call(app, 'ListCompanies')).filter((c) => c.name.startsWith('Альфа'));
    assert.deepEqual(stored.requisites.slice(0, 2).map((r) => r.nameRu), ['Адреса', 'Основные сведения']);
    // No redraw followed: the page still shows the arrows of the old order.
    assert.equal(await heading.locator('[data-act="up"]').isDisabled(), false);

    await page.reload();
    await page.waitForFunction(() => window.Velmora && window.Velmora.ready === true);
    await page.click('.tab[data-tab="requisites"]');
    await card('Альфа').locator('.company-head').click();
    assert.equal(await card('Альфа').locator('.req-section-name').first().textContent(), 'Адреса');
    assert.equal(await card('Альфа').locator('.req-line').first().locator('[data-act="up"]').isDisabled(), true);
  });
});

describe('notepad tab', () => {
  let app;
  let page;
  before(async () => {
    app = await startVelmora();
    // The page's timers stand still unless the test steps them: a save can only come from
    // leaving the editor, never from the delay running out behind the test's back.
    page = await openPanel(browser, app, { fakeTimers: true });
    await page.clock.pauseAt(Date.now() + 60000);
    await page.click('.tab[data-tab="notepad"]');
  });
  after(async () => {
    await page?.close();
    await app?.stop();
  });

  async function newNote(title) {
    await page.click('#btnNewNote');
    await answer(page, title);
    await page.locator('#noteEditor').waitFor({ state: 'visible' });
  }

  test('typing and leaving at once saves the text; search finds a note by a word of its text', async () => {
    await waitText(page, '#notesBox', 'Записей нет — создайте первую.');
    await newNote('');
    assert.equal(await page.inputValue('#noteTitle'), 'Новая запись');
    await page.locator('#noteArea').pressSequentially('Проверить Бенефициара ' + HOSTILE);
    assert.equal(await page.textContent('#noteStatus'), '…');
    await page.click('#btnNoteBack');
    await page.locator('#noteList').waitFor({ state: 'visible' });
    const [row] = await call(app, 'ListNotes');
    assert.equal((await call(app, 'GetNote', row.id)).content, 'Проверить Бенефициара ' + HOSTILE);
    await waitText(page, '#notesBox .note-title', 'Новая запись');

    await newNote('Другая');
    await page.fill('#noteArea', 'ничего общего');
    await page.click('#btnNoteBack');
    await page.locator('.note-row').nth(1).waitFor();

    await page.fill('#noteSearch', '  бенефициара ');
    await page.clock.runFor(200);
    assert.equal(await page.locator('#notesBox .note-row').count(), 2, 'the search ran before its delay');
    await page.clock.runFor(100);
    await page.waitForFunction(() => document.querySelectorAll('#notesBox .note-row').length === 1);
    assert.equal(await page.textContent('#notesBox .note-title'), 'Новая запись');
    await page.fill('#noteSearch', 'нет такого слова');
    await page.clock.runFor(300);
    await waitText(page, '#notesBox', 'Ничего не найдено по запросу.');
    await page.fill('#noteSearch', '');
    await page.clock.runFor(300);
    await page.waitForFunction(() => document.querySelectorAll('#notesBox .note-row').length === 2);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  });

  test('a delete box keeps the keyboard inside, starts on «Отмена» and gives the focus back', async () => {
    await page.locator('#notesBox .note-row').first().waitFor();
    const count = await page.locator('#notesBox .note-row').count();
    const del = page.locator('#notesBox .note-row [data-act="delete"]').first();
    await del.focus();
    await page.keyboard.press('Enter');
    const box = page.locator('#overlay .modal[role="dialog"][aria-modal="true"]');
    await box.waitFor();
    assert.equal(await box.evaluate((b) => document.getElementById(b.getAttribute('aria-labelledby'))?.textContent), 'Подтверждение');
    const focused = () => page.evaluate(() => document.activeElement?.dataset?.act || document.activeElement?.tagName);
    assert.equal(await focused(), 'cancel');
    // Round the box's two buttons and back, never out of it.
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'ok');
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'cancel');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(), 'ok');
    await page.keyboard.press('Shift+Tab');
    // A stray Enter on «Отмена» deletes nothing.
    await page.keyboard.press('Enter');
    await box.waitFor({ state: 'detached' });
    assert.equal(await page.locator('#notesBox .note-row').count(), count);
    assert.equal(await page.evaluate(() => document.activeElement?.dataset?.act), 'delete');
    // Escape answers «Отмена» as well, and the focus comes back again.
    await page.keyboard.press('Enter');
    await box.waitFor();
    await page.keyboard.press('Escape');
    await box.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => document.activeElement?.dataset?.act), 'delete');
    assert.equal((await call(app, 'ListNotes')).length, count);
  });

  test('keys typed while «←» waits for its save are saved too, and a failed save keeps the editor', async () => {
    await newNote('Ожидание');
    const [note] = (await call(app, 'ListNotes')).filter((n) => n.title === 'Ожидание');
    // The first save is held until the test lets it go; the test can make the next one fail.
    let release;
    const held = new Promise((r) => { release = r; });
    let failNext = false;
    let saves = 0;
    await page.route('**/api/call', async (route) => {
      const body = route.request().postDataJSON();
      if (body.op !== 'SaveNote') return route.continue();
      saves++;
      if (saves === 1) await held;
      if (failNext) return route.fulfill({ status: 500, contentType: 'application/json', body: JSON.stringify({ error: 'диск недоступен' }) });
      return route.continue();
    });
    try {
      await page.locator('#noteArea').pressSequentially('первое');
      await page.click('#btnNoteBack');
      await page.locator('#noteArea').pressSequentially(' и второе');
      release();
      await page.locator('#noteList').waitFor({ state: 'visible' });
      assert.equal((await call(app, 'GetNote', note.id)).content, 'первое и второе');

      await page.locator('#notesBox .note-row', { hasText: 'Ожидание' }).locator('.note-main').click();
      await page.locator('#noteEditor').waitFor({ state: 'visible' });
      failNext = true;
      await page.locator('#noteArea').pressSequentially(' и третье');
      await toastAfter(page, 'err', () => page.click('#btnNoteBack'));
      assert.equal(await page.locator('#noteEditor').isVisible(), true);
      assert.equal(await page.inputValue('#noteArea'), 'первое и второе и третье');
      assert.equal(await page.textContent('#noteStatus'), 'Ошибка сохранения');
      failNext = false;
      await page.click('#btnNoteBack');
      await page.locator('#noteList').waitFor({ state: 'visible' });
      assert.equal((await call(app, 'GetNote', note.id)).content, 'первое и второе и третье');
    } finally {
      await page.unroute('**/api/call');
    }
  });

  test('a profile switch right after a keystroke saves the text into the note of its own profile', async () => {
    await newNote('Черновик');
    const [draft] = await call(app, 'ListNotes');
    await page.locator('#noteArea').pressSequentially('последние слова');
    // The switch comes well within the save delay.
    await call(app, 'AddProfile', 'Второй');
    await page.locator('#noteList').waitFor({ state: 'visible' });
    await waitText(page, '#notesBox', 'Записей нет — создайте первую.');
    assert.equal(await page.inputValue('#noteSearch'), '');
    assert.deepEqual(await call(app, 'ListNotes'), []);
    assert.equal((await call(app, 'GetNote', draft.id)).content, 'последние слова');
    assert.deepEqual(page.pageErrors, []);
  });
});
