// Notification cards against the real scheduler: steps due today are queued by its first pass
// at start, shown inline in the open panel, completed or closed from their cards; in the
// desktop window the cards of a hidden panel become the compact notification window.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { call, emulateDesktopHost, launchBrowser, openPanel, startVelmora, toastAfter, waitText } from './harness.mjs';

// Tuesday 10 March 2026, a working day, after the tracks' notification time of 00:00.
const NOW = '2026-03-10 09:00:00';
const HOSTILE = '<img src=x onerror="window.__pwned=1">';

function step(title, extra = {}) {
  return {
    title, descr: '', dateMode: 'computed', fixedDate: '', anchor: 'start', offsetN: 0,
    offsetUnit: 'work_day', moveOffHoliday: true, reminders: [], outcomes: [], ...extra,
  };
}

function track(name, mode, steps) {
  return {
    id: 0, name, descr: '', mode, startDate: '2026-03-10', repeatOn: false, repeatN: 1,
    repeatUnit: 'month', repeatAnchor: 'actual', notifyTime: '00:00', active: true, steps,
  };
}

describe('notifications', () => {
  const dataDir = mkdtempSync(join(tmpdir(), 'velmora-page-notify-'));
  let app;
  let browser;

  before(async () => {
    // Two tracks whose first step is planned today, started before the program starts again:
    // the scheduler's pass at start queues both.
    const setup = await startVelmora({ dataDir, now: NOW });
    try {
      const checked = await call(setup, 'SaveTrack', track('Проверка клиента', 'advanced', [
        step('Провести проверку', {
          descr: 'Сверить анкету',
          outcomes: [{ label: 'Принято', nextOrd: 1 }, { label: 'Отказ', nextOrd: -1 }],
        }),
        step('Сдать отчёт', { anchor: 'prev_actual', offsetN: 3 }),
      ]));
      const renewal = await call(setup, 'SaveTrack', track(HOSTILE, 'simple', [step('Продлить договор')]));
      await call(setup, 'StartTrack', checked, '2026-03-10');
      await call(setup, 'StartTrack', renewal, '2026-03-10');
    } finally {
      await setup.stop();
    }
    app = await startVelmora({ dataDir, now: NOW });
    for (let i = 0; i < 100 && (await call(app, 'GetActiveNotifications')).length < 2; i++) {
      await new Promise((r) => setTimeout(r, 100));
    }
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
    rmSync(dataDir, { recursive: true, force: true });
  });

  test('due steps appear inline in the open panel, and an outcome on a card moves its track on', async () => {
    const page = await openPanel(browser, app, { now: NOW });
    const cards = page.locator('#inlineNotifs .notif-card');
    assert.equal(await page.locator('#inlineNotifs').isVisible(), true);
    assert.equal(await cards.count(), 2);

    const checked = cards.filter({ hasText: 'Проверка клиента' });
    assert.equal(await checked.locator('.notif-step').textContent(), 'Провести проверку');
    assert.equal(await checked.locator('.notif-descr').textContent(), 'Сверить анкету');
    assert.equal(await checked.locator('.notif-due').textContent(), 'Срок: 10.03.2026 · осталось 0 дней');
    assert.deepEqual(await checked.locator('.notif-actions button').allTextContents(), ['Принято', 'Отказ', 'Закрыть']);
    assert.equal(await checked.locator('.date-link').textContent(), 'сегодня');
    const renewal = cards.filter({ hasText: 'Продлить договор' });
    assert.equal(await renewal.locator('.notif-name').textContent(), HOSTILE);
    assert.equal(await page.locator('#inlineNotifs img').count(), 0);

    assert.equal(
      await toastAfter(page, 'ok', () => checked.locator('[data-act="outcome"][data-outcome="0"]').click()),
      'Отмечено: 10.03.2026',
    );
    await page.waitForFunction(() => document.querySelectorAll('#inlineNotifs .notif-card').length === 1);
    assert.equal(await cards.first().locator('.notif-name').textContent(), HOSTILE);

    // "Принято" leads to the second step, three working days after today.
    await page.click('.tab[data-tab="deadlines"]');
    const card = page.locator('#trackList .track-card', { hasText: 'Проверка клиента' });
    await card.waitFor();
    assert.equal(await card.locator('.track-info').textContent(), 'Сейчас: Сдать отчёт · к 13.03.2026осталось 3 дня');
    assert.deepEqual(page.pageErrors, []);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    await page.close();
  });

  test('in the desktop window a hidden panel shows the compact window, sized to its cards', async () => {
    const queue = await call(app, 'GetActiveNotifications');
    assert.equal(queue.length, 1);
    const page = await openPanel(browser, app, { now: NOW, beforeLoad: emulateDesktopHost });
    assert.equal(await page.evaluate(() => window.Velmora.__bridge), 'native');
    // Queued before the page was ready: inline at once.
    await page.locator('#inlineNotifs .notif-card').waitFor();

    const dispatch = (name, payload) => page.evaluate(([n, p]) => window.Velmora.__dispatch(n, p), [name, payload]);
    // The height last asked of the host, by either call.
    const lastHeight = () =>
      page.evaluate(() =>
        window.__hostCalls.filter((c) => c.op === 'EnterNotifyMode' || c.op === 'UpdateNotifyHeight').map((c) => c.args[0]).pop());
    const notifyMode = () => page.evaluate(() => document.body.classList.contains('mode-notify'));
    const wantedNow = () => page.evaluate(() => document.getElementById('notifyRoot').scrollHeight + 8);

    // The hidden panel lays the page out narrower than the compact window: the cards wrap and
    // ask for more height than they will need.
    await page.setViewportSize({ width: 90, height: 760 });
    await dispatch('notify:changed', [queue, false]);
    assert.equal(await notifyMode(), true);
    assert.equal(await page.locator('#panel').isVisible(), false);
    await waitText(page, '#notifyRoot .notify-head span', 'Velmora — напоминания');
    assert.equal(await page.locator('#notifyRoot .notif-card').count(), 1);
    const asked = await lastHeight();
    // Given the compact width, the window follows the cards as they are drawn there.
    await page.setViewportSize({ width: 364, height: asked });
    const wanted = await wantedNow();
    assert.ok(wanted < asked, `${wanted} < ${asked}`);
    await page.waitForFunction(
      (h) => window.__hostCalls.some((c) => c.op === 'UpdateNotifyHeight' && c.args[0] === h), wanted);
    assert.equal(await lastHeight(), wanted);
    await page.setViewportSize({ width: 364, height: wanted });
    assert.equal(await wantedNow(), wanted);
    assert.ok(wanted < 560);

    // A long queue is capped at 560 pixels.
    const many = Array.from({ length: 12 }, (_, i) => ({ ...queue[0], cycleId: 1000 + i }));
    await dispatch('notify:changed', [many, false]);
    assert.equal(await page.locator('#notifyRoot .notif-card').count(), 12);
    assert.equal(await lastHeight(), 560);

    // The core shows the panel: the cards move inline.
    await dispatch('mode:panel', []);
    assert.equal(await notifyMode(), false);
    assert.equal(await page.locator('#panel').isVisible(), true);
    assert.equal(await page.locator('#inlineNotifs .notif-card').count(), 12);

    // Hidden again; "✕" closes every card shown, and the empty queue closes the window.
    await dispatch('notify:changed', [queue, false]);
    assert.equal(await notifyMode(), true);
    await page.click('#notifyRoot [data-act="close-all"]');
    await page.waitForFunction(() => window.__hostCalls.some((c) => c.op === 'CloseNotifyWindow'));
    assert.equal(await notifyMode(), false);
    assert.equal(await page.locator('#inlineNotifs').isVisible(), false);
    assert.deepEqual(await call(app, 'GetActiveNotifications'), []);
    assert.deepEqual(
      await page.evaluate(() => window.__hostCalls.filter((c) => c.op === 'DismissNotification').map((c) => c.args[0])),
      [queue[0].cycleId]
    );
    await page.close();
  });
});
