// The lists on the home tab against the real core: the live answer under the counterparty box
// (not found, with the editions checked; a possible match), the candidates view with its
// reasons and a decision that reaches the journal; and the settings' «Перечни» section with its
// watched clients, the journal's date range and the batch check's progress.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { call, launchBrowser, openPanel, startVelmora, waitText } from './harness.mjs';

// Today's edition, so that the list is never shown as old.
const today = new Date().toISOString().slice(0, 10);
const shown = today.slice(8, 10) + '.' + today.slice(5, 7) + '.' + today.slice(0, 4);

const perechen = `<?xml version="1.0" encoding="UTF-8"?>
<Перечень><ДатаПеречня>${today}</ДатаПеречня><АктуальныйПеречень>
<Субъект><ИдСубъекта>1001</ИдСубъекта><ФЛ><ФИО>ИВАНОВ ИВАН ИВАНОВИЧ</ФИО><ДатаРождения>1980-05-17</ДатаРождения><ИНН>500100732259</ИНН></ФЛ></Субъект>
<Субъект><ИдСубъекта>2001</ИдСубъекта><ЮЛ><Наименование>ООО «ВЕКТОР»</Наименование></ЮЛ></Субъект>
</АктуальныйПеречень></Перечень>`;

describe('screening on the home tab', () => {
  let app;
  let browser;
  let page;

  before(async () => {
    app = await startVelmora();
    await call(app, 'ImportScreeningData', Buffer.from(perechen, 'utf8').toString('base64'));
    browser = await launchBrowser();
    page = await openPanel(browser, app);
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
  });

  test('a name not on the lists says so with the editions checked', async () => {
    await page.fill('#egrulInput', 'Смирнов Олег');
    await waitText(page, '#screenResult', `✓ В перечнях не найден (Перечень от ${shown})`);
  });

  test('a possible match opens its candidates, and a decision goes to the journal', async () => {
    await page.fill('#screenBirth', '17.05.1980');
    await page.fill('#egrulInput', 'Иванов И.И.');
    await page.waitForSelector('#btnScreenHits');
    assert.match(await page.textContent('#btnScreenHits'), /Возможное совпадение: 1/);

    // The press leaves the box, which writes the check to the journal; the journal's change
    // checks the query anew while the button is held. The release must still open the
    // candidates, and the check is written once.
    const box = await page.locator('#btnScreenHits').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.evaluate(() => window.Velmora.__dispatch('screening:changed', []));
    await page.waitForTimeout(600); // past the check the event starts
    await page.mouse.up();
    await page.waitForSelector('.screen-cand');
    const card = await page.textContent('.screen-cand');
    assert.match(card, /Перечень · 1001/);
    assert.match(card, /ИВАНОВ ИВАН ИВАНОВИЧ/);
    assert.match(card, /д\.р\. 17\.05\.1980/);
    assert.match(card, /ИНН 500100732259/);
    assert.match(card, /инициалы/);
    assert.match(card, /совпадает дата рождения/);

    await page.fill('.screen-comment', 'другой человек');
    await page.click('.screen-cand [data-decision="1"]');
    await waitText(page, '.screen-decided', 'ложное срабатывание: другой человек');
    await page.click('[data-act="close"]');

    const journal = await call(app, 'ScreeningJournal', '', '');
    assert.equal(journal.filter((c) => c.query === 'Иванов И.И.').length, 1, 'the check is written once');
    const rec = journal.find((c) => c.query === 'Иванов И.И.');
    assert.equal(rec.birthDate, '1980-05-17');
    assert.equal(rec.candidates[0].decision, 'ложное срабатывание');
    assert.equal(rec.candidates[0].comment, 'другой человек');
  });

  test('a different date of birth shows the candidate marked, not hidden', async () => {
    // The answer to the earlier query is cleared first, so the one waited for below is new.
    await page.fill('#egrulInput', '');
    await waitText(page, '#screenResult', '');
    await page.fill('#screenBirth', '01.01.1990');
    await page.fill('#egrulInput', 'Иванов Иван Иванович');
    await page.waitForSelector('#btnScreenHits');
    await page.click('#btnScreenHits');
    await page.waitForSelector('.screen-cand.mismatch');
    assert.match(await page.textContent('.screen-cand'), /не совпадает дата рождения/);
    await page.click('[data-act="close"]');
    await page.fill('#screenBirth', '');
  });

  test('the settings list each edition with its counts', async () => {
    await page.click('[data-tab="settings"]');
    await page.waitForSelector('.screen-list-row[data-list="perechen"]');
    const row = await page.textContent('.screen-list-row[data-list="perechen"]');
    assert.match(row, new RegExp(`от ${shown.replace(/\./g, '\\.')} · субъектов 2 \\(ФЛ 1, ЮЛ 1\\)`));
    assert.match(await page.textContent('.screen-list-row[data-list="mvk"]'), /не загружен/);
  });

  test('the watched clients are listed, filtered and removed one by one', async () => {
    await call(app, 'WatchClient', 'Петров Пётр', '1975-03-02', '', '');
    await call(app, 'WatchClient', 'ООО Ромашка', '', '7707083893', '');
    await page.click('#btnScreenClients');
    await page.waitForSelector('.screen-client');
    assert.equal(await page.locator('.screen-client').count(), 2);
    assert.match(await page.textContent('.screen-client:has-text("Петров") .screen-sub'),
      /^д\.р\. 02\.03\.1975 · добавлен \d\d\.\d\d\.\d{4} \d\d:\d\d$/);

    await page.fill('#screenClientFilter', '7707');
    await waitText(page, '#screenClientCount', 'клиентов: 2, найдено: 1');
    assert.equal(await page.locator('.screen-client').count(), 1);

    // Removal asks first, with the safe answer focused.
    await page.click('.screen-client [data-act="delete"]');
    await page.waitForSelector('[role="dialog"] [data-act="ok"]');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.act), 'cancel');
    await page.click('[role="dialog"] [data-act="ok"]');
    await waitText(page, '#screenClientCount', 'клиентов: 1');
    assert.match(await page.textContent('.screen-client'), /Петров Пётр/);
    await page.click('[data-act="close"]');
    await waitText(page, '#screenClients', 'клиентов для контроля: 1');
  });

  test('the journal takes its dates as DD.MM.YYYY and marks what is not a date', async () => {
    await page.click('#btnScreenJournal');
    await page.waitForSelector('.screen-journal-row');
    await page.fill('#screenFrom', '31.02.2026');
    await page.dispatchEvent('#screenFrom', 'change');
    assert.ok(await page.$eval('#screenFrom', (el) => el.classList.contains('invalid')));
    // Leaving the first field asks for everything since 2000; that answer is held back until
    // after the answer for the whole range, and must not replace it.
    let held = false;
    await page.route('**/api/call', async (route) => {
      const call = route.request().postDataJSON();
      if (!held && call?.op === 'ScreeningJournal' && call.args?.[0] === '2000-01-01' && !call.args?.[1]) {
        held = true;
        await new Promise((r) => setTimeout(r, 800));
      }
      await route.continue();
    });
    try {
      await page.fill('#screenFrom', '01.01.2000');
      await page.fill('#screenTo', '01.01.2001');
      await page.dispatchEvent('#screenTo', 'change');
      await waitText(page, '#screenJournal', 'проверок за эти дни нет');
      await page.waitForTimeout(1000);
      assert.ok(held, 'leaving the first field asked for the journal');
      assert.match(await page.textContent('#screenJournal'), /проверок за эти дни нет/);
    } finally {
      await page.unroute('**/api/call');
    }
    assert.ok(!(await page.$eval('#screenFrom', (el) => el.classList.contains('invalid'))));
    await page.click('[data-act="close"]');
  });

  test('a batch check says how far it has come and gives its report', async () => {
    const rows = ['наименование;дата рождения;ИНН;ОГРН'];
    for (let i = 0; i < 2500; i++) rows.push(`Клиент ${i};;;`);
    rows.push('Иванов Иван Иванович;17.05.1980;;');
    await page.evaluate(() => {
      const line = document.getElementById('screenBatchProgress');
      window.__progress = [];
      new MutationObserver(() => window.__progress.push(line.textContent)).observe(line, { childList: true, characterData: true, subtree: true });
    });
    // Progress travels apart from the answer, and on a loaded machine it can come after it,
    // when the page rightly ignores it: the answer is held until the page has shown progress.
    await page.route('**/api/call', async (route) => {
      if (route.request().postDataJSON()?.op !== 'BatchCheckData') return route.continue();
      const response = await route.fetch();
      await page.waitForFunction(() => window.__progress.length > 0, null, { timeout: 10000 }).catch(() => {});
      return route.fulfill({ response });
    });
    const chooser = page.waitForEvent('filechooser');
    const download = page.waitForEvent('download');
    await page.click('#btnScreenBatch');
    assert.ok(await page.$eval('#btnScreenBatch', (b) => b.disabled), 'the button waits while the batch runs');
    await (await chooser).setFiles({ name: 'clients.csv', mimeType: 'text/csv', buffer: Buffer.from(rows.join('\n'), 'utf8') });
    const report = await (await download).path();
    await page.unroute('**/api/call');
    const text = (await import('node:fs')).readFileSync(report, 'utf8');
    assert.match(text, /Иванов Иван Иванович;17\.05\.1980;;;возможное совпадение;Перечень;1001/);
    await page.waitForFunction(() => !document.getElementById('btnScreenBatch').disabled);
    const progress = await page.evaluate(() => window.__progress);
    assert.ok(progress.some((t) => /^Пакетная проверка: 1\s000 из 2\s501 клиента$/.test(t)), progress.join(' | '));
    assert.ok(await page.$eval('#screenBatchProgress', (el) => el.hidden), 'the line goes when the batch ends');
    // Progress travels apart from the answer: one that comes late must not bring the line back.
    await page.evaluate(() => window.Velmora.__dispatch('screening:progress', [2500, 2501]));
    assert.ok(await page.$eval('#screenBatchProgress', (el) => el.hidden), 'a late progress event is ignored');
  });
});
