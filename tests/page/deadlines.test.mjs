// The "Сроки" tab against the real core: the track editor's live preview, starting and
// completing tracks, the reminders editor and the production calendar.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  call, launchBrowser, openPanel, pickInPicker, showMonth, startVelmora, toastAfter, waitText,
} from './harness.mjs';

// The program and the page both live on 20 January 2026, after the New Year holidays.
const NOW = '2026-01-20 10:00:00';
const HOSTILE = '<img src=x onerror="window.__pwned=1">';

describe('deadlines tab', () => {
  let app;
  let browser;
  let page;

  before(async () => {
    app = await startVelmora({ now: NOW });
    browser = await launchBrowser();
    page = await openPanel(browser, app, { now: NOW });
    await page.click('.tab[data-tab="deadlines"]');
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
  });

  test('the editor previews dates live, and a saved track is started and advanced by an outcome', async () => {
    const editor = page.locator('#trackEditor');
    await page.click('#btnNewTrack');
    await editor.locator('[data-f="name"]').fill('Отчёт ' + HOSTILE);
    await editor.locator('.start-slot .date-btn').click();
    await pickInPicker(page, '2026-01-01');

    const step1 = '#trackEditor .step-card[data-step="0"]';
    const step2 = '#trackEditor .step-card[data-step="1"]';
    await page.fill(`${step1} [data-f="title"]`, 'Собрать документы');
    // 0 working days from 1 January, moved off the holidays: the first working day of 2026.
    await waitText(page, `${step1} .step-date`, '→ 12.01.2026');

    await editor.locator('[data-act="step-add"]').click();
    await page.fill(`${step2} [data-f="title"]`, 'Сдать отчёт');
    await waitText(page, `${step2} .step-summary`, '3 рабочих дней от фактической даты пред. шага');
    await waitText(page, `${step2} .step-date`, '→ 15.01.2026');

    const offset = page.locator(`${step2} [data-f="offsetN"]`);
    await offset.fill('');
    await offset.pressSequentially('10');
    await waitText(page, `${step2} .step-result`, 'Получится: 26.01.2026');

    // The answer for 5 is held back until after the answer for 3: it must not replace it.
    let holdNext = false;
    await page.route('**/api/call', async (route) => {
      if (holdNext && route.request().postDataJSON()?.op === 'PreviewTrack') {
        holdNext = false;
        await new Promise((r) => setTimeout(r, 800));
      }
      await route.continue();
    });
    holdNext = true;
    await offset.fill('5');
    await page.waitForTimeout(300);
    await offset.fill('3');
    await waitText(page, `${step2} .step-date`, '→ 15.01.2026');
    await page.waitForTimeout(1000);
    // The late answer for 5 has come by now and must not have replaced the one for 3.
    assert.equal((await page.locator(`${step2} .step-date`).textContent()).trim(), '→ 15.01.2026');
    await page.unroute('**/api/call');
    assert.equal(holdNext, false, 'the answer for 5 was held back');
    assert.equal(await offset.evaluate((el) => el === document.activeElement), true, 'the previews must not take the focus from the field');

    // The advanced mode: the first step branches.
    await editor.locator('.seg[data-seg="mode"] [data-value="advanced"]').click();
    await page.click(`${step1} [data-act="out-add"]`);
    assert.equal(
      await toastAfter(page, 'err', () => editor.locator('[data-act="save"]').click()),
      'У каждого исхода должна быть подпись кнопки',
    );
    await page.fill(`${step1} .out-row[data-out="0"] [data-f="label"]`, 'Принято');
    await page.selectOption(`${step1} .out-row[data-out="0"] [data-f="nextOrd"]`, '1');
    await page.click(`${step1} [data-act="out-add"]`);
    await page.fill(`${step1} .out-row[data-out="1"] [data-f="label"]`, 'Отказ');
    await editor.locator('[data-act="save"]').click();

    const card = page.locator('#trackList .track-card').first();
    await card.waitFor();
    await waitText(page, '#trackList .track-card .badge', 'Не запущен');
    assert.equal(await card.locator('.track-name').textContent(), 'Отчёт ' + HOSTILE);
    assert.equal(await page.locator('#trackList img').count(), 0);
    assert.equal(await card.locator('.track-info').textContent(), '2 шаг(ов) · разовый');

    // Started on 12 January, the first step was due that day: 8 days overdue on the 20th.
    await card.locator('[data-act="start"]').click();
    await pickInPicker(page, '2026-01-12');
    await waitText(page, '#trackList .track-card .badge', 'Просрочено');
    await waitText(page, '#trackList .track-card .track-info', 'Сейчас: Собрать документы · к 12.01.2026просрочено 8 дней');
    const buttons = await card.locator('.track-actions button').allTextContents();
    assert.deepEqual(buttons, ['Принято', 'Отказ', 'Остановить']);
    await waitText(page, '#trackList .track-card .date-link', 'сегодня');

    // Done on the 14th (picked on the card), "Принято" leads to the second step, counted from
    // that actual date: 15, 16 and 19 January.
    await card.locator('[data-act="date"]').click();
    await pickInPicker(page, '2026-01-14');
    await waitText(page, '#trackList .track-card .date-link', '14.01.2026');
    assert.equal(
      await toastAfter(page, 'ok', () => card.locator('[data-act="outcome"][data-outcome="0"]').click()),
      '«Собрать документы» отмечено: 14.01.2026',
    );
    await waitText(page, '#trackList .track-card .track-info', 'Сейчас: Сдать отчёт · к 19.01.2026просрочено 1 день');
    await waitText(page, '#trackList .track-card .badge', 'Просрочено');
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  });

  test('a reminder with two dates and their times is saved in the order added and listed by date', async () => {
    const editor = page.locator('#reminderEditor');
    await page.click('#btnNewReminder');
    await editor.locator('[data-f="name"]').fill('Продлить лицензию');
    const cal = editor.locator('.rem-cal');
    await showMonth(cal, '2026-02-01');
    await cal.locator('.cal-day[data-date="2026-02-20"]').click();
    await cal.locator('.cal-day[data-date="2026-02-05"]').click();
    await waitText(page, '#reminderEditor .rem-hint', 'Нажмите день — он добавится ниже. Для каждой даты вводится своё описание и время уведомления. (2/10)');
    assert.equal(
      await toastAfter(page, 'err', () => cal.locator('.cal-day[data-date="2026-02-05"]').click()),
      'Эта дата уже добавлена ниже',
    );

    // Shown by date: the 5th first, although it was added second (item 1).
    const blocks = editor.locator('.item-block');
    assert.deepEqual(await blocks.locator('.item-head b').allTextContents(), ['05.02.2026', '20.02.2026']);
    const fifth = editor.locator('.item-block[data-item="1"]');
    const twentieth = editor.locator('.item-block[data-item="0"]');

    // Times unlock with the first letter of the description, which keeps the focus.
    assert.equal(await fifth.locator('[data-act="time-add"]').isDisabled(), true);
    await fifth.locator('textarea').pressSequentially('Оплатить пошлину');
    assert.equal(await fifth.locator('textarea').evaluate((el) => el === document.activeElement), true);
    await fifth.locator('[data-act="time-add"]').click();
    await fifth.locator('.time-row input').fill('10:30');

    await twentieth.locator('textarea').fill('Подать заявление');
    await twentieth.locator('[data-act="time-add"]').click();
    await twentieth.locator('[data-act="time-add"]').click();
    await twentieth.locator('.time-row[data-time="1"] input').fill('15:45');
    // The calculator keeps the day number: 31 January plus one month rolls over to 3 March.
    await editor.locator('.calc-base .date-btn').click();
    await pickInPicker(page, '2026-01-31');
    await editor.locator('[data-calc="n"]').fill('1');
    await editor.locator('[data-calc="unit"]').selectOption('month');
    await waitText(page, '#reminderEditor .calc-value', '03.03.2026');

    await editor.locator('[data-act="save"]').click();

    const card = page.locator('#reminderList .rem-card').first();
    await card.waitFor();
    assert.equal((await card.locator('.rem-count').textContent()).trim(), '2 дат(ы)');
    assert.equal((await card.locator('.rem-dates').textContent()).trim(), '05.02.2026, 20.02.2026');
    await card.locator('.rem-head').click();
    await waitText(page, '#reminderList .rem-card .rem-item .rem-times', '🔔 10:30');
    assert.deepEqual(
      (await page.locator('#reminderList .rem-card .rem-times').allTextContents()).map((t) => t.trim()),
      ['🔔 10:30', '🔔 09:00\u00a0\u00a0🔔 15:45']
    );

    const [stored] = await call(app, 'ListReminders');
    assert.deepEqual(stored.items, [
      { date: '2026-02-20', descr: 'Подать заявление', times: ['09:00', '15:45'] },
      { date: '2026-02-05', descr: 'Оплатить пошлину', times: ['10:30'] },
    ]);
  });

  test('the calendar marks the holidays of March 2026 with their names', async () => {
    const view = page.locator('#deadlineCalendar');
    await waitText(page, '#deadlineCalendar .cal-title', 'Январь 2026');
    await showMonth(view, '2026-03-01');
    const day = (d) => view.locator(`.cal-day[data-date="2026-03-${d}"]`);
    await day('09').waitFor();
    assert.match(await day('09').getAttribute('class'), /\bholiday\b/);
    assert.equal(await day('09').getAttribute('title'), 'Нерабочий день');
    assert.equal(await day('08').getAttribute('title'), 'Международный женский день');
    assert.match(await day('08').getAttribute('class'), /\bweekend\b/);
    assert.doesNotMatch(await day('10').getAttribute('class'), /\b(holiday|off)\b/);
  });

  test('a day marked by hand is confirmed, outlined, moves nothing else and is reset per year', async () => {
    const view = page.locator('#deadlineCalendar');
    await showMonth(view, '2026-03-01');
    const day = (d) => view.locator(`.cal-day[data-date="2026-03-${d}"]`);
    await day('11').click();
    await page.locator('.modal [data-kind="holiday"]').click();
    assert.equal(
      await toastAfter(page, 'ok', () => page.locator('.modal [data-act="ok"]').click()),
      'День отмечен: нерабочий день',
    );
    await page.waitForFunction(() =>
      document.querySelector('#deadlineCalendar .cal-day[data-date="2026-03-11"]')?.classList.contains('marked'));
    assert.match(await day('11').getAttribute('class'), /\bholiday\b/);
    assert.equal(await day('11').getAttribute('title'), 'Нерабочий день · правка: нерабочий день');
    assert.doesNotMatch(await day('12').getAttribute('class'), /\bmarked\b/);
    await view.locator('.cal-marks').waitFor();
    assert.match(await view.locator('.cal-marks').textContent(), /Есть правки за 2026 год/);
    const info = await call(app, 'CalendarInfo');
    assert.deepEqual(info.markedYears, [2026]);

    // Cancelling the confirmation changes nothing.
    await day('12').click();
    await page.locator('.modal [data-kind="short"]').click();
    await page.locator('.modal [data-act="cancel"]').click();
    assert.doesNotMatch(await day('12').getAttribute('class'), /\bmarked\b/);

    await view.locator('[data-act="reset"]').click();
    // The toast of the mark may still be on screen.
    const reset = await toastAfter(page, 'ok', () => page.locator('.modal [data-act="ok"]').click());
    assert.equal(reset, 'Правки за 2026 год сброшены');
    await page.waitForFunction(() =>
      !document.querySelector('#deadlineCalendar .cal-day[data-date="2026-03-11"]')?.classList.contains('marked'));
    assert.doesNotMatch(await day('11').getAttribute('class'), /\b(holiday|off)\b/);
    assert.equal(await view.locator('.cal-marks').isHidden(), true);
  });

  test('the .ics export is a download in browser mode, and the subscription address serves the same calendar', async () => {
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.locator('#deadlineCalendar [data-act="ics"]').click(),
    ]);
    assert.match(download.suggestedFilename(), /^сроки_2026-01-20\.ics$/);
    const path = await download.path();
    const { readFileSync } = await import('node:fs');
    const text = readFileSync(path, 'utf8');
    assert.ok(text.startsWith('BEGIN:VCALENDAR\r\n'), text.slice(0, 40));
    assert.match(text, /DTSTART;VALUE=DATE:\d{8}\r\n/);

    await page.locator('#deadlineCalendar [data-act="subscribe"]').click();
    const url = await page.locator('.modal input').inputValue();
    await page.locator('.modal [data-act="close"]').click();
    const res = await fetch(url);
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-type'), 'text/calendar; charset=utf-8');
    const served = await res.text();
    // The same events (DTSTAMP, the moment written, aside).
    const events = (t) => t.replace(/DTSTAMP:[0-9TZ]+\r\n/g, '');
    assert.equal(events(served), events(text));
    assert.equal((await fetch(url.replace(/token=.*/, 'token=0'))).status, 401);
  });
});

// Late December: a deadline counted into 2027, which has no calendar data yet.
describe('a year without calendar data', () => {
  const DECEMBER = '2026-12-24 10:00:00';
  let app;
  let browser;
  let page;

  before(async () => {
    app = await startVelmora({ now: DECEMBER });
    const id = await call(app, 'SaveTrack', {
      name: 'Отчёт', mode: 'simple', notifyTime: '09:00', active: true,
      steps: [{ title: 'Сдать отчёт', anchor: 'start', offsetN: 5, offsetUnit: 'work_day' }],
    });
    await call(app, 'StartTrack', id, '2026-12-28');
    browser = await launchBrowser();
    page = await openPanel(browser, app, { now: DECEMBER });
    await page.click('.tab[data-tab="deadlines"]');
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
  });

  test('is provisional on the card and in the month, and the real year moves the deadline', async () => {
    const card = page.locator('#trackList .track-card', { hasText: 'Отчёт' });
    await waitText(page, '#trackList .track-card .provisional', 'срок рассчитан по предварительному календарю');
    assert.match(await card.textContent(), /к 13\.01\.2027/);

    const view = page.locator('#deadlineCalendar');
    await showMonth(view, '2027-01-01');
    await waitText(page, '#deadlineCalendar .cal-note',
      'Календарь на 2027 год предварительный: праздники по ТК РФ, переносы ещё не утверждены');
    assert.match(await view.locator('.cal-day[data-date="2027-01-05"]').getAttribute('class'), /\bholiday\b/);

    // The decree's year, in the XML form, moves 2 January to Monday 11 January.
    const days = ['01.01', '01.02', '01.03', '01.04', '01.05', '01.06', '01.07', '01.08', '01.11'];
    const xml = '<calendar year="2027"><days>' + days.map((d) => `<day d="${d}" t="1"/>`).join('') + '</days></calendar>';
    await call(app, 'ImportCalendarText', xml);
    await waitText(page, '#inlineNotifs .notif-card.notice li',
      'срок «Отчёт» перенесён с 13.01.2027 на 14.01.2027: изменён производственный календарь');
    await waitText(page, '#deadlineCalendar .cal-note', '');
    assert.equal(await page.locator('#deadlineCalendar .cal-note').isHidden(), true);
    await page.waitForFunction(() => /к 14\.01\.2027/.test(document.querySelector('#trackList .track-card')?.textContent || ''));
    assert.equal(await card.locator('.provisional').count(), 0);
    await page.screenshot({ path: `${process.env.VELMORA_SHOTS || '/tmp'}/provisional-moved.png` });

    await page.locator('#inlineNotifs .notif-card.notice [data-act="close"]').click();
    await page.waitForFunction(() => !document.querySelector('#inlineNotifs .notif-card'));
    assert.deepEqual(page.pageErrors, []);
  });
});
