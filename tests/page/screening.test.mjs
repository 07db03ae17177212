// The lists on the home tab against the real core: the live answer under the counterparty box
// (not found, with the editions checked; a possible match), the candidates view with its
// reasons and a decision that reaches the journal; and the settings' «Перечни» section.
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

    await page.click('#btnScreenHits');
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
    const rec = journal.find((c) => c.query === 'Иванов И.И.');
    assert.ok(rec, 'the check is in the journal');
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
});
