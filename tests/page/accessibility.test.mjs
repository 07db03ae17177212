// Accessibility of the page: axe-core (WCAG 2.1 A and AA) over every tab, dialog, menu and
// notification card in the light and the dark theme, and keyboard walks through the tab list,
// a dialog and a menu.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { call, emulateDesktopHost, launchBrowser, openPanel, startVelmora } from './harness.mjs';

const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
const NOW = '2026-03-10 09:00:00';
const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

// The violations axe finds in the part of the page that is on screen, one line each.
async function scan(page, view) {
  if (!(await page.evaluate(() => !!window.axe))) await page.addScriptTag({ path: AXE });
  const found = await page.evaluate(async (tags) => {
    const result = await window.axe.run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'] });
    return result.violations.flatMap((v) =>
      v.nodes.map((n) => v.id + ' ' + n.target.join(' ') + ': ' + n.failureSummary.replace(/\s+/g, ' ')));
  }, TAGS);
  return found.map((line) => view + ' → ' + line);
}

function step(title, extra = {}) {
  return {
    title, descr: '', dateMode: 'computed', fixedDate: '', anchor: 'start', offsetN: 0,
    offsetUnit: 'work_day', moveOffHoliday: true, reminders: [], outcomes: [], ...extra,
  };
}

// A due step as the scheduler queues it: with outcomes, and one overdue.
const NOTES = [
  {
    cycleId: 1, ord: 0, kind: 'step', trackName: 'Проверка клиента', profileName: 'Основной', stepTitle: 'Провести проверку',
    text: '', stepDescr: 'Сверить анкету', targetDate: '2026-03-10', daysLeft: 0,
    outcomes: [{ label: 'Принято', nextOrd: 1 }, { label: 'Отказ', nextOrd: -1 }],
  },
  {
    cycleId: 2, ord: 0, kind: 'step', trackName: 'Продление', profileName: '', stepTitle: 'Продлить договор',
    text: '', stepDescr: '', targetDate: '2026-03-02', daysLeft: -6, outcomes: [],
  },
  { cycleId: 3, kind: 'notice', trackName: 'Velmora', text: 'Календарь обновлён\nДобавлен 2026 год' },
];

const PERECHEN = `<?xml version="1.0" encoding="UTF-8"?>
<Перечень><ДатаПеречня>2026-03-09</ДатаПеречня><АктуальныйПеречень>
<Субъект><ИдСубъекта>1001</ИдСубъекта><ФЛ><ФИО>ИВАНОВ ИВАН ИВАНОВИЧ</ФИО><ДатаРождения>1980-05-17</ДатаРождения></ФЛ></Субъект>
</АктуальныйПеречень></Перечень>`;

describe('accessibility', () => {
  let app;
  let browser;
  let page;
  let files;

  before(async () => {
    files = mkdtempSync(join(tmpdir(), 'velmora-page-a11y-'));
    app = await startVelmora({ now: NOW });
    // A second profile, so that deleting one is offered; it becomes the current one.
    await call(app, 'AddProfile', 'Второй');
    const tpl = join(files, 'Анкета клиента.docx');
    writeFileSync(tpl, 'шаблон');
    await call(app, 'AddTemplates', [tpl]);
    await call(app, 'AddTile', 'site', 'Консультант', 'https://www.consultant.ru/');
    await call(app, 'ImportScreeningData', Buffer.from(PERECHEN, 'utf8').toString('base64'));
    await call(app, 'WatchClient', 'Петров Пётр', '1975-03-02', '', '');
    await call(app, 'AddTile', 'folder', 'Входящие', files);
    const id = await call(app, 'SaveTrack', {
      id: 0, name: 'Проверка клиента', descr: '', mode: 'advanced', startDate: '2026-03-02', repeatOn: false,
      repeatN: 1, repeatUnit: 'month', repeatAnchor: 'actual', notifyTime: '09:00', active: true,
      steps: [
        step('Провести проверку', { outcomes: [{ label: 'Принято', nextOrd: 1 }, { label: 'Отказ', nextOrd: -1 }] }),
        step('Сдать отчёт', { anchor: 'prev_actual', offsetN: 3 }),
      ],
    });
    await call(app, 'StartTrack', id, '2026-03-02');
    await call(app, 'SaveReminder', {
      id: 0, name: 'Пошлина', items: [{ date: '2026-03-20', descr: 'Оплатить пошлину', times: ['10:30'] }],
    });
    await call(app, 'SaveDoc', {
      id: 0, profileId: 0, requestDate: '2026-03-02', title: 'Запрос в банк', descr: 'Выписка',
      received: false, receivedAt: '', checklist: [{ text: 'Устав', done: false }],
    });
    await call(app, 'SaveDoc', {
      id: 0, profileId: 0, requestDate: '2026-02-02', title: 'Запрос в налоговую', descr: '',
      received: true, receivedAt: '2026-02-10', checklist: [],
    });
    await call(app, 'AddCompany', 'Альфа');
    await call(app, 'AddNote', 'Памятка');
    await call(app, 'SaveVaultEntry', {
      id: 0, profileId: 0, resource: 'Личный кабинет ФНС', login: 'officer', password: 'секрет',
      comment: 'рабочий', sortOrder: 0, passwordUnreadable: false,
    });
    browser = await launchBrowser();
    page = await openPanel(browser, app, { now: NOW });
    page.setDefaultTimeout(5000);
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
    if (files) rmSync(files, { recursive: true, force: true });
  });

  // The lock password of the views that ask for it; the vault is open again after them.
  const LOCK = 'пароль-замка';
  const unlockAgain = () => call(app, 'DisableVaultLock', LOCK);

  // Each view: how to bring it on screen from the home tab with nothing open, and what puts
  // the data back afterwards.
  const modalBox = () => page.locator('#overlay .modal');
  // Each view starts from a freshly loaded page in the theme under test.
  const reload = async (theme) => {
    await page.reload();
    await page.waitForFunction(() => window.Velmora && window.Velmora.ready === true);
    await page.evaluate((t) => {
      document.body.setAttribute('data-theme', t);
      document.documentElement.style.colorScheme = t === 'light' ? 'light' : 'dark';
    }, theme);
  };
  const VIEWS = [
    ['home tab', async () => {}],
    ['deadlines tab', async () => {
      await page.click('.tab[data-tab="deadlines"]');
      await page.locator('#trackList .track-card').first().waitFor();
    }],
    ['docs tab', async () => {
      await page.click('.tab[data-tab="docs"]');
      await page.locator('#docsPending .doc-row').first().waitFor();
      await page.click('#docsReceivedHead');
    }],
    ['requisites tab', async () => {
      await page.click('.tab[data-tab="requisites"]');
      await page.locator('.company-card .company-head').first().click();
    }],
    ['notepad list', async () => {
      await page.click('.tab[data-tab="notepad"]');
      await page.locator('#notesBox .note-row').first().waitFor();
    }],
    ['notepad editor', async () => {
      await page.click('.tab[data-tab="notepad"]');
      await page.locator('#notesBox .note-row').first().click();
      await page.locator('#noteEditor').waitFor();
    }],
    ['settings tab', async () => {
      await page.click('.tab[data-tab="settings"]');
    }],
    ['track editor', async () => {
      await page.click('.tab[data-tab="deadlines"]');
      await page.click('#btnNewTrack');
      await page.locator('#trackEditor').waitFor();
    }],
    ['reminder editor', async () => {
      await page.click('.tab[data-tab="deadlines"]');
      await page.click('#btnNewReminder');
      await page.locator('#reminderEditor').waitFor();
    }],
    ['date picker', async () => {
      await page.click('.tab[data-tab="deadlines"]');
      await page.locator('#trackList .date-link').first().click();
      await page.locator('#overlay .picker').waitFor();
    }],
    ['tile dialog', async () => {
      await page.click('.add-tile[data-kind="site"]');
      await modalBox().waitFor();
    }],
    ['document editor', async () => {
      await page.click('.tab[data-tab="docs"]');
      await page.click('#btnNewDoc');
      await modalBox().waitFor();
    }],
    ['vault list', async () => {
      await page.click('#btnVault');
      await page.locator('#overlay .vault-card').first().waitFor();
      await page.locator('#overlay .vault-head').first().click();
      await page.locator('#overlay .vault-body').waitFor();
    }],
    ['vault form', async () => {
      await page.click('#btnVault');
      await page.locator('#overlay .vault-card').first().waitFor();
      await page.locator('#overlay [data-act="add"]').click();
      await page.locator('#vaultRes').waitFor();
    }],
    ['vault password', async () => {
      await page.click('.tab[data-tab="settings"]');
      // A click before the tab has drawn would reach a switch with no handler yet.
      await page.locator('#tab-settings:not([aria-busy])').waitFor();
      await page.click('#setVaultLock');
      await modalBox().waitFor();
    }],
    ['vault unlock', async () => {
      await call(app, 'SetVaultPassword', LOCK);
      await page.click('#btnVault');
      await modalBox().locator('input[type="password"]').waitFor();
    }, unlockAgain],
    ['vault reset', async () => {
      await call(app, 'SetVaultPassword', LOCK);
      await page.click('#btnVault');
      await modalBox().locator('[data-act="forgot"]').click();
      await modalBox().locator('[data-act="reset"]').waitFor();
    }, unlockAgain],
    ['confirm', async () => {
      await page.click('#btnProfDel');
      await modalBox().waitFor();
    }],
    ['prompt', async () => {
      await page.click('#btnProfAdd');
      await modalBox().waitFor();
    }],
    ['template menu', async () => {
      await page.locator('#tplGrid .tpl-tile').first().click();
      await page.locator('.ctx-menu').waitFor();
    }],
    ['edit menu', async () => {
      await page.fill('#egrulInput', 'Альфа');
      await page.locator('#egrulInput').selectText();
      await page.locator('#egrulInput').click({ button: 'right' });
      await page.locator('.ctx-menu').waitFor();
    }],
    ['screening candidates', async () => {
      await page.fill('#egrulInput', 'Иванов Иван');
      await page.click('#btnScreenHits');
      await page.locator('.screen-cand').first().waitFor();
    }],
    ['screening journal', async () => {
      await page.click('.tab[data-tab="settings"]');
      await page.click('#btnScreenJournal');
      await page.locator('#screenFrom').waitFor();
    }],
    ['watched clients', async () => {
      await page.click('.tab[data-tab="settings"]');
      await page.click('#btnScreenClients');
      await page.locator('.screen-client').first().waitFor();
    }],
    ['notification cards', async () => {
      await page.evaluate((notes) => window.Velmora.__dispatch('notify:changed', [notes, true]), NOTES);
      await page.locator('#inlineNotifs .notif-card').first().waitFor();
    }],
  ];

  for (const theme of ['light', 'dark']) {
    test(`axe finds nothing on any view in the ${theme} theme`, async () => {
      const found = [];
      for (const [view, show, restore] of VIEWS) {
        await reload(theme);
        try {
          await show();
          // Transitions settle before colours are measured.
          await page.waitForTimeout(250);
          found.push(...(await scan(page, view)));
        } catch (e) {
          found.push(view + ' → not shown: ' + e.message.split('\n')[0]);
        } finally {
          if (restore) await restore();
        }
      }
      assert.deepEqual(found, []);
      assert.deepEqual(page.pageErrors, []);
    });
  }

  test('axe finds nothing in the compact notification window, in either theme', async () => {
    const compact = await openPanel(browser, app, { now: NOW, beforeLoad: emulateDesktopHost });
    try {
      await compact.evaluate((notes) => window.Velmora.__dispatch('notify:changed', [notes, false]), NOTES);
      await compact.locator('#notifyRoot .notif-card').first().waitFor();
      assert.equal(await compact.evaluate(() => document.body.classList.contains('mode-notify')), true);
      const found = [];
      for (const theme of ['light', 'dark']) {
        await compact.evaluate((t) => document.body.setAttribute('data-theme', t), theme);
        await compact.waitForTimeout(250);
        found.push(...(await scan(compact, 'compact window, ' + theme)));
      }
      assert.deepEqual(found, []);
      assert.equal(await compact.locator('#notifyRoot [data-act="close-all"]').getAttribute('aria-label'), 'Закрыть все напоминания');
    } finally {
      await compact.close();
    }
  });

  const focused = () =>
    page.evaluate(() => {
      const el = document.activeElement;
      return el ? el.getAttribute('aria-label') || el.textContent.trim() : null;
    });

  test('the tabs are a tab list walked with the arrows, one stop for Tab', async () => {
    await reload('dark');
    assert.equal(await page.locator('nav.tabs').getAttribute('role'), 'tablist');
    assert.equal(await page.locator('nav.tabs [role="tab"][tabindex="0"]').count(), 1);
    await page.locator('.tab[data-tab="home"]').focus();
    const walk = [];
    for (const key of ['ArrowRight', 'ArrowRight', 'End', 'ArrowRight', 'ArrowLeft', 'Home', 'ArrowLeft']) {
      await page.keyboard.press(key);
      walk.push(await page.evaluate(() => [
        document.activeElement.dataset.tab,
        document.activeElement.getAttribute('aria-selected'),
        document.querySelector('.tab-page.active').id,
      ].join(' ')));
    }
    assert.deepEqual(walk, [
      'deadlines true tab-deadlines', 'docs true tab-docs', 'settings true tab-settings', 'home true tab-home',
      'settings true tab-settings', 'home true tab-home', 'settings true tab-settings',
    ]);
    assert.equal(await page.locator('#tab-settings').getAttribute('aria-labelledby'), 'tabBtn-settings');
    // Tab leaves the bar for the page once it has drawn, Shift+Tab comes back to the shown tab.
    await page.locator('#tab-settings:not([aria-busy])').waitFor();
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => !!document.activeElement.closest('#tab-settings')), true);
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.tab), 'settings');
  });

  test('every stop of Tab shows that it has the focus', async () => {
    await reload('light');
    const hidden = [];
    for (const tab of ['home', 'settings']) {
      await page.click(`.tab[data-tab="${tab}"]`);
      await page.locator(`.tab[data-tab="${tab}"]`).focus();
      for (let i = 0; i < 45; i++) {
        await page.keyboard.press('Tab');
        const seen = await page.evaluate(() => {
          const el = document.activeElement;
          if (!el || el === document.body) return 'end'; // past the last stop, to the browser
          const shows = (node, prop) => {
            const s = getComputedStyle(node);
            return prop === 'outline' ? s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) > 0 : s.borderTopColor;
          };
          if (el.matches('.switch input')) return shows(el.nextElementSibling, 'outline') ? '' : 'switch ' + el.id;
          if (shows(el, 'outline')) return '';
          // Text fields show it by their border in the accent colour.
          const probe = document.createElement('span');
          probe.style.color = 'var(--accent-text)';
          document.body.appendChild(probe);
          const accent = getComputedStyle(probe).color;
          probe.remove();
          return el.matches('.input') && shows(el, 'border') === accent ? '' : (el.id || el.className || el.tagName);
        });
        if (seen === 'end') break;
        if (seen) hidden.push(tab + ': ' + seen);
      }
    }
    assert.deepEqual(hidden, []);
  });

  test('a dialog keeps Tab inside, Escape closes it, and the focus returns to its opener', async () => {
    await reload('dark');
    await page.locator('#btnProfAdd').focus();
    await page.keyboard.press('Enter');
    const box = modalBox();
    await box.waitFor();
    assert.equal(await box.getAttribute('role'), 'dialog');
    assert.equal(await box.locator('input').evaluate((el) => el === document.activeElement), true);
    const stops = [];
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('Tab');
      stops.push(await page.evaluate(() => document.activeElement.closest('.modal') ? document.activeElement.tagName + ':' + document.activeElement.textContent : 'outside'));
    }
    assert.deepEqual(stops, ['BUTTON:Отмена', 'BUTTON:ОК', 'INPUT:', 'BUTTON:Отмена']);
    await page.keyboard.press('Escape');
    await box.waitFor({ state: 'detached' });
    assert.equal(await focused(), 'Добавить профиль');
  });

  test('a template menu opens from the keyboard, is walked with the arrows and gives the focus back', async () => {
    await reload('dark');
    const tile = page.locator('#tplGrid .tpl-tile').first();
    await tile.focus();
    for (const key of ['Shift+F10', 'ContextMenu', ' ']) {
      await page.keyboard.press(key);
      const menu = page.locator('.ctx-menu[role="menu"]');
      await menu.waitFor();
      assert.equal(await focused(), 'Открыть', key);
      await page.keyboard.press('ArrowDown');
      assert.equal(await focused(), 'Копировать на рабочий стол', key);
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      assert.equal(await focused(), 'Открыть', key + ': the arrows go round');
      await page.keyboard.press('ArrowUp');
      assert.equal(await focused(), 'Копировать как файл (Ctrl+V в папку)', key);
      await page.keyboard.press('Escape');
      await menu.waitFor({ state: 'detached' });
      assert.equal(await focused(), 'Анкета клиента.docx', key);
    }
    // The edit menu of a text field from the keyboard; Escape closes the menu, not the page's box.
    await page.locator('#egrulInput').focus();
    await page.keyboard.press('Shift+F10');
    await page.locator('.ctx-menu').waitFor();
    assert.deepEqual(await page.locator('.ctx-menu [role="menuitem"]').allTextContents(), ['Вырезать', 'Копировать', 'Вставить', 'Выделить всё']);
    assert.equal(await focused(), 'Вставить', 'disabled items are skipped');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'egrulInput');
  });

  test('a help badge shows its tip while it has the keyboard focus', async () => {
    await reload('dark');
    await page.click('.tab[data-tab="deadlines"]');
    await page.click('#btnNewTrack');
    const badge = page.locator('#trackEditor .help').first();
    const tipText = await badge.getAttribute('data-tip');
    assert.equal(await badge.getAttribute('aria-label'), 'Подсказка: ' + tipText);
    await badge.focus();
    assert.equal(await page.locator('.help-tip').textContent(), tipText);
    await page.keyboard.press('Tab');
    assert.equal(await page.locator('.help-tip').count(), 0);
  });

  test('a requisites line moves with Alt+arrows and keeps the focus', async () => {
    await reload('dark');
    await page.click('.tab[data-tab="requisites"]');
    await page.locator('.company-card .company-name').first().focus();
    await page.keyboard.press('Enter');
    const lines = page.locator('.company-card .req-line');
    await lines.first().waitFor();
    const names = () => lines.evaluateAll((els) => els.slice(0, 3).map((l) => l.querySelector('.req-name, .req-section-name').textContent));
    const before = await names();
    await lines.nth(1).locator('[data-act="copy"], [data-act="edit"]').first().focus();
    await page.keyboard.press('Alt+ArrowDown');
    await page.waitForFunction((want) => document.querySelectorAll('.company-card .req-line')[2]
      ?.querySelector('.req-name, .req-section-name').textContent === want, before[1]);
    assert.deepEqual(await names(), [before[0], before[2], before[1]]);
    // The focus went with the line.
    await page.waitForFunction(() => document.activeElement.closest('.req-line') === document.querySelectorAll('.company-card .req-line')[2]);
    await page.keyboard.press('Alt+ArrowUp');
    await page.waitForFunction((want) => document.querySelectorAll('.company-card .req-line')[1]
      ?.querySelector('.req-name, .req-section-name').textContent === want, before[1]);
    assert.deepEqual(await names(), before);
    await page.locator('#srStatus', { hasText: 'Строка перемещена выше' }).waitFor({ state: 'attached' });
  });

  // 200 % of the text in the 380-pixel panel is half its width in CSS pixels: every line has to
  // fit or wrap. Nothing may reach past the panel's edge, and no box that clips may cut its text.
  test('at 200 % nothing reaches past the panel and no text is cut, on every tab', async () => {
    await reload('dark');
    await page.evaluate(() => { document.documentElement.style.zoom = '2'; });
    const found = [];
    for (const tab of ['home', 'deadlines', 'docs', 'requisites', 'notepad', 'settings']) {
      await page.click(`.tab[data-tab="${tab}"]`);
      await page.locator(`#tab-${tab}:not([aria-busy])`).waitFor();
      await page.waitForTimeout(200);
      found.push(...(await page.evaluate((name) => {
        const out = [];
        const edge = document.documentElement.clientWidth;
        const label = (el) => name + ': ' + (el.id ? '#' + el.id : el.className || el.tagName);
        for (const el of document.querySelectorAll('#panel *')) {
          if (!el.offsetParent) continue;
          if (el.getBoundingClientRect().right > edge + 1) out.push(label(el) + ' past the edge');
          const style = getComputedStyle(el);
          if (style.overflowX !== 'visible' && style.overflowX !== 'auto' && style.overflowX !== 'scroll' &&
              el.scrollWidth > el.clientWidth + 1 && el.textContent.trim()) out.push(label(el) + ' cuts its text');
        }
        return out;
      }, tab)));
    }
    assert.deepEqual(found, []);
    await page.evaluate(() => { document.documentElement.style.zoom = ''; });
  });
});
