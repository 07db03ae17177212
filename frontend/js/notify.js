// Notification cards (module `notify`): the core's queue of due steps and reminders, shown
// inline at the top of the open panel, or, while the panel is hidden, as the compact
// notification window (notify mode: the window is resized to the cards through
// `EnterNotifyMode` and only `notifyRoot` is shown).
//
// In browser mode the page is the whole program and has no window to shrink: the core never
// counts that panel as expanded, yet the page is in view, so the cards always go inline.

import { bridgeKind } from './bridge.js';
import { $, app, daysPhrase, errToast, esc, fmtDate, on, toast, todayISO } from './common.js';
import { pickDate } from './datepicker.js';

var MAX_HEIGHT = 560;
var windowless = bridgeKind === 'browser';

var notes = [];
var chosenDates = Object.create(null); // cycle id -> completion date picked on a card
var askedHeight = 0; // the compact window's height last asked of the host
var picking = false; // a date picker is open over the compact window

function inNotifyMode() {
  return document.body.classList.contains('mode-notify');
}

function completionDate(cycleId) {
  return chosenDates[cycleId] || todayISO();
}

function dateLabel(iso) {
  return iso === todayISO() ? 'сегодня' : fmtDate(iso);
}

// A notice of the program's own: a title and its lines, nothing to complete.
function noticeHtml(n, index) {
  var lines = String(n.text || '').split('\n');
  return (
    '<div class="notif-card notice" data-index="' + index + '">' +
    '<div class="notif-head"><span class="notif-name">' + esc(n.trackName) + '</span></div>' +
    '<ul class="notif-lines">' + lines.map(function (l) { return '<li>' + esc(l) + '</li>'; }).join('') + '</ul>' +
    '<div class="notif-actions"><button type="button" class="btn sm" data-act="close">Закрыть</button></div></div>'
  );
}

function cardHtml(n, index) {
  if (n.kind === 'notice') return noticeHtml(n, index);
  var outcomes = Array.isArray(n.outcomes) ? n.outcomes : [];
  var days = Number(n.daysLeft) || 0;
  var html =
    '<div class="notif-card' + (days < 0 ? ' overdue' : '') + '" data-index="' + index + '">' +
    '<div class="notif-head"><span class="notif-name">' + esc(n.trackName) + '</span>' +
    (n.profileName ? '<span class="notif-profile">' + esc(n.profileName) + '</span>' : '') +
    '</div>';
  if (n.stepTitle) html += '<div class="notif-step">' + esc(n.stepTitle) + '</div>';
  // Without a reminder text of its own a step note's text is its title, already shown above.
  if (n.text && n.text !== n.stepTitle) html += '<div class="notif-text">' + esc(n.text) + '</div>';
  if (n.stepDescr) html += '<div class="notif-descr">' + esc(n.stepDescr) + '</div>';
  html +=
    '<div class="notif-due">Срок: ' + esc(fmtDate(n.targetDate)) + ' · ' +
    '<span class="days' + (days < 0 ? ' red' : '') + '">' + esc(daysPhrase(days)) + '</span></div>' +
    '<div class="notif-actions">';
  outcomes.forEach(function (o, i) {
    html += '<button type="button" class="btn sm ok" data-act="outcome" data-outcome="' + i + '">' + esc(o.label) + '</button>';
  });
  html += '<button type="button" class="btn sm" data-act="close">Закрыть</button></div>';
  if (outcomes.length) {
    html +=
      '<div class="done-date">дата выполнения: <button type="button" class="date-link" data-act="date" ' +
      'title="Нажмите, чтобы выбрать другую дату">' + esc(dateLabel(completionDate(n.cycleId))) + '</button></div>';
  }
  return html + '</div>';
}

function cardsHtml() {
  return notes.map(cardHtml).join('');
}

function drawInline() {
  var box = $('inlineNotifs');
  box.innerHTML = notes.length ? cardsHtml() : '';
  box.hidden = !notes.length;
}

function leaveNotifyMode() {
  document.body.classList.remove('mode-notify');
  var root = $('notifyRoot');
  root.hidden = true;
  root.textContent = '';
}

// The window's height for the cards: their content plus 8, never above the limit.
function wantedHeight(extra) {
  var h = Math.ceil($('notifyRoot').scrollHeight) + 8;
  return Math.min(Math.max(h, extra || 0), MAX_HEIGHT);
}

function drawCompact() {
  var root = $('notifyRoot');
  root.innerHTML =
    '<div class="notify-head"><span>Velmora — напоминания</span>' +
    '<button type="button" class="icon-btn sm" data-act="close-all" title="Закрыть" aria-label="Закрыть все напоминания">✕</button></div>' +
    '<div class="notify-cards">' + cardsHtml() + '</div>';
  root.hidden = false;
  document.body.classList.add('mode-notify');
  askedHeight = wantedHeight();
  app().EnterNotifyMode(askedHeight).catch(function () {});
}

// The cards are measured at the width the page has when they are drawn, and a hidden panel
// lays the page out at its own width: once the window has the compact width, the cards are
// measured again and the window follows them.
function fitWindow() {
  if (!inNotifyMode() || picking) return;
  var height = wantedHeight();
  if (height === askedHeight) return;
  askedHeight = height;
  app().UpdateNotifyHeight(height).catch(function () {});
}

function update(list, expanded) {
  notes = Array.isArray(list) ? list : [];
  if (!notes.length) {
    drawInline();
    if (inNotifyMode()) {
      leaveNotifyMode();
      app().CloseNotifyWindow().catch(function () {});
    }
    return;
  }
  if (inNotifyMode()) return drawCompact();
  if (expanded || windowless) return drawInline();
  drawCompact();
}

function onModePanel() {
  leaveNotifyMode();
  drawInline();
}

function onCardClick(e) {
  var act = e.target.closest('[data-act]');
  if (!act) return;
  if (act.dataset.act === 'close-all') {
    notes.forEach(function (n) {
      app().DismissNotification(n.cycleId).catch(errToast());
    });
    return;
  }
  var card = act.closest('.notif-card');
  var n = card && notes[Number(card.dataset.index)];
  if (!n) return;
  switch (act.dataset.act) {
    case 'outcome': {
      var date = completionDate(n.cycleId);
      app()
        .CompleteStep(n.cycleId, n.ord, date, Number(act.dataset.outcome))
        .then(function () {
          toast('Отмечено: ' + fmtDate(date), 'ok');
        }, errToast());
      break;
    }
    case 'close':
      app().DismissNotification(n.cycleId).catch(errToast());
      break;
    case 'date': {
      // The compact window is only as tall as its cards: make room for the picker.
      if (inNotifyMode()) {
        picking = true;
        askedHeight = MAX_HEIGHT;
        app().EnterNotifyMode(MAX_HEIGHT).catch(function () {});
      }
      pickDate(completionDate(n.cycleId)).then(function (picked) {
        picking = false;
        if (picked) {
          chosenDates[n.cycleId] = picked;
          act.textContent = dateLabel(picked);
        }
        if (inNotifyMode()) drawCompact();
      });
      break;
    }
  }
}

export function init() {
  $('inlineNotifs').addEventListener('click', onCardClick);
  $('notifyRoot').addEventListener('click', onCardClick);
  window.addEventListener('resize', fitWindow);
  on('notify:changed', update);
  on('mode:panel', onModePanel);
  // The day may have changed since the cards were drawn ("сегодня" on the date buttons).
  on('panel:shown', function () {
    if (!inNotifyMode()) drawInline();
  });
  return app()
    .GetActiveNotifications()
    .then(function (list) {
      if (Array.isArray(list) && list.length) update(list, true);
    })
    .catch(function () {});
}
