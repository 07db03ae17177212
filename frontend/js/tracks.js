// Deadlines tab (key "deadlines"): the list of deadline tracks with their state and actions.
// Editing a track is the track editor's (track_editor.js), which takes the list's place.
//
// The shell calls `init` once, `render` when the profile changes (back to the list, an unsaved
// edit is dropped) and `refresh` when the panel is shown (the list is read again for the new
// day, but an open editor is left alone: the panel hides whenever the mouse leaves it, and that
// must not throw away the user's work). The simple reminders below the tracks are the
// reminders module; the calendar at the bottom is calendar.js.
//
// All listeners are installed once, on the tab's fixed containers; re-rendering replaces only
// markup.

import { $, app, daysPhrase, errToast, esc, fmtDate, on, toast, todayISO } from './common.js';
import { pickDate } from './datepicker.js';
import * as editor from './track_editor.js';
import { confirm } from './ui.js';

var states = []; // the TrackState list last drawn
var chosenDates = Object.create(null); // cycle id -> completion date picked on a card
var listSeq = 0;

function completionDate(cycleId) {
  return chosenDates[cycleId] || todayISO();
}

function dateLabel(iso) {
  return iso === todayISO() ? 'сегодня' : fmtDate(iso);
}

function trackCardHtml(st, index) {
  var t = st.track || {};
  var steps = Array.isArray(t.steps) ? t.steps : [];
  var outcomes = Array.isArray(st.outcomes) ? st.outcomes : [];
  var overdue = st.running && st.daysLeft < 0;
  var badge;
  if (!st.running) badge = '<span class="badge grey">Не запущен</span>';
  else if (overdue) badge = '<span class="badge red">Просрочено</span>';
  else badge = '<span class="badge warn">' + esc(st.stepTitle || 'Идёт') + '</span>';

  var info;
  if (st.running) {
    info =
      'Сейчас: <b>' + esc(st.stepTitle) + '</b> · к ' + esc(fmtDate(st.planDate)) +
      '<br><span class="days' + (overdue ? ' red' : '') + '">' + esc(daysPhrase(st.daysLeft || 0)) + '</span>' +
      (st.provisional ? '<br><span class="provisional">срок рассчитан по предварительному календарю</span>' : '');
  } else {
    info =
      steps.length + ' шаг(ов) · ' +
      (t.repeatOn ? 'повтор: каждые ' + esc(t.repeatN) + ' ' + esc(editor.repeatUnitLabel(t.repeatUnit)) : 'разовый');
  }

  var actions = '';
  if (!st.running) {
    actions = '<button type="button" class="btn sm primary" data-act="start">Запустить</button>';
  } else {
    outcomes.forEach(function (o, i) {
      actions += '<button type="button" class="btn sm ok" data-act="outcome" data-outcome="' + i + '">' + esc(o.label) + '</button>';
    });
    actions += '<button type="button" class="btn sm" data-act="stop">Остановить</button>';
  }

  var dateLine = '';
  if (st.running && outcomes.length) {
    dateLine =
      '<div class="done-date">дата выполнения: <button type="button" class="date-link" data-act="date" ' +
      'title="Нажмите, чтобы выбрать другую дату">' + esc(dateLabel(completionDate(st.cycleId))) + '</button></div>';
  }

  return (
    '<div class="card track-card' + (overdue ? ' overdue' : '') + '" data-index="' + index + '">' +
    '<div class="track-head">' +
    '<span class="track-name">' + esc(t.name) + '</span>' +
    '<span class="track-tools">' +
    '<button type="button" class="icon-btn sm" data-act="edit" title="Изменить" aria-label="Изменить">✎</button>' +
    '<button type="button" class="icon-btn sm" data-act="delete" title="Удалить" aria-label="Удалить">🗑</button>' +
    '</span></div>' +
    badge +
    (t.descr ? '<div class="track-descr">' + esc(t.descr) + '</div>' : '') +
    '<div class="track-info">' + info + '</div>' +
    '<div class="track-actions">' + actions + '</div>' +
    dateLine +
    '</div>'
  );
}

function drawList() {
  var box = $('trackList');
  if (!states.length) {
    box.innerHTML = '<div class="empty">Сроков пока нет — нажмите «+ Срок».</div>';
    return;
  }
  box.innerHTML = states.map(trackCardHtml).join('');
}

// Reads the tracks again; a failure keeps what is shown.
function loadList() {
  var seq = ++listSeq;
  return app()
    .ListTrackStates()
    .then(function (list) {
      if (seq !== listSeq) return; // a later read is on its way
      states = Array.isArray(list) ? list : [];
      drawList();
    }, errToast('Сроки: '));
}

function onListClick(e) {
  var button = e.target.closest('[data-act]');
  var card = e.target.closest('.track-card');
  if (!button || !card) return;
  var st = states[Number(card.dataset.index)];
  if (!st) return;
  var t = st.track || {};
  switch (button.dataset.act) {
    case 'edit':
      editor.open(t);
      break;
    case 'delete':
      confirm('Удалить срок «' + t.name + '»? Текущий прогресс будет потерян (журнал сохранится).').then(function (yes) {
        if (yes) app().DeleteTrack(t.id).catch(errToast());
      });
      break;
    case 'start':
      pickDate(t.startDate || todayISO()).then(function (date) {
        if (date) app().StartTrack(t.id, date).catch(errToast());
      });
      break;
    case 'stop':
      confirm('Остановить текущий цикл срока?', 'Остановить').then(function (yes) {
        if (yes) app().StopTrack(st.cycleId).catch(errToast());
      });
      break;
    case 'outcome': {
      var date = completionDate(st.cycleId);
      app()
        .CompleteStep(st.cycleId, st.curOrd, date, Number(button.dataset.outcome))
        .then(function () {
          toast('«' + st.stepTitle + '» отмечено: ' + fmtDate(date), 'ok');
        }, errToast());
      break;
    }
    case 'date':
      pickDate(completionDate(st.cycleId)).then(function (date) {
        if (!date) return;
        chosenDates[st.cycleId] = date;
        button.textContent = dateLabel(date);
      });
      break;
  }
}

export function render() {
  if (editor.isOpen()) editor.close();
  else {
    var remEditor = $('reminderEditor');
    $('trackListWrap').hidden = !!(remEditor && !remEditor.hidden);
  }
  return loadList();
}

// The panel was shown: the day may have changed. An open editor is kept.
export function refresh() {
  return editor.isOpen() ? Promise.resolve() : loadList();
}

export function init() {
  $('btnNewTrack').addEventListener('click', function () {
    editor.open(null);
  });
  $('trackList').addEventListener('click', onListClick);
  editor.init(loadList);
  on('deadlines:changed', function () {
    if (!editor.isOpen()) loadList();
  });
  return render();
}
