// Simple reminders (module `reminders`), in the deadlines tab below the tracks: the list of the
// current profile's reminders and the editor that takes the list area's place. A reminder is a
// name and up to ten dates, each with its own description (the notification text) and times.
//
// Items keep the order in which they were added (that is how they are stored); they are shown
// sorted by date, so a block refers to its item by the item's position in the stored list.
//
// The shell calls `init` once at start and `render` when the profile changes.

import { $, app, errToast, esc, fmtDate, on, settleTime, timeFieldHtml, toast, todayISO } from './common.js';
import { dateField, monthGrid } from './datepicker.js';
import { confirm, help } from './ui.js';

var MAX_DATES = 10;
var CALC_UNITS = [
  ['day', 'дней'],
  ['week', 'недель'],
  ['month', 'месяцев'],
  ['year', 'лет'],
];

function blank(text) {
  return !String(text || '').trim();
}

function byDate(items) {
  return items
    .map(function (it, i) {
      return i;
    })
    .sort(function (a, b) {
      var da = items[a].date || '';
      var db = items[b].date || '';
      return da < db ? -1 : da > db ? 1 : a - b;
    });
}

// ---- list ----------------------------------------------------------------------------------

var reminders = [];
var openCards = Object.create(null); // reminder id -> true; kept across redraws
var listSeq = 0;

function timesText(times) {
  var list = Array.isArray(times) && times.length ? times : ['09:00'];
  return list
    .map(function (t) {
      return '🔔 ' + esc(t);
    })
    .join('\u00a0\u00a0');
}

function cardHtml(r, index) {
  var items = Array.isArray(r.items) ? r.items : [];
  var open = !!openCards[r.id];
  var order = byDate(items);
  var body;
  if (!open) {
    body = items.length
      ? esc(order.map(function (i) { return fmtDate(items[i].date); }).join(', '))
      : 'даты не выбраны';
    body = '<div class="rem-dates">' + body + '</div>';
  } else if (!items.length) {
    body = '<div class="rem-dates">дат нет</div>';
  } else {
    body = order
      .map(function (i) {
        var it = items[i];
        return (
          '<div class="rem-item">' +
          '<span class="rem-item-date">' + esc(fmtDate(it.date)) + '</span> ' +
          (blank(it.descr) ? '<i class="muted">без описания</i>' : '<span>' + esc(it.descr) + '</span>') +
          '<div class="rem-times">' + timesText(it.times) + '</div>' +
          '</div>'
        );
      })
      .join('');
  }
  return (
    '<div class="card rem-card' + (open ? ' open' : '') + '" data-index="' + index + '">' +
    '<div class="rem-head" data-act="toggle">' +
    '<span class="rem-name" role="button" tabindex="0" aria-expanded="' + (open ? 'true' : 'false') + '">🔔 ' + esc(r.name) + ' <span class="step-arrow">' + (open ? '▾' : '▸') + '</span></span>' +
    '<span class="track-tools">' +
    '<button type="button" class="icon-btn sm" data-act="edit" title="Изменить" aria-label="Изменить">✎</button>' +
    '<button type="button" class="icon-btn sm" data-act="delete" title="Удалить" aria-label="Удалить">🗑</button>' +
    '</span></div>' +
    '<div class="rem-count muted">' + items.length + ' дат(ы)</div>' +
    body +
    '</div>'
  );
}

function drawList() {
  var box = $('reminderList');
  box.innerHTML = reminders.length
    ? reminders.map(cardHtml).join('')
    : '<div class="empty">Напоминаний нет — нажмите «+ Напоминание».</div>';
}

function loadList() {
  var seq = ++listSeq;
  return app()
    .ListReminders()
    .then(function (list) {
      if (seq !== listSeq) return;
      reminders = Array.isArray(list) ? list : [];
      drawList();
    }, errToast('Напоминания: '));
}

function onListClick(e) {
  var card = e.target.closest('.rem-card');
  var act = e.target.closest('[data-act]');
  if (!card || !act) return;
  var r = reminders[Number(card.dataset.index)];
  if (!r) return;
  switch (act.dataset.act) {
    case 'toggle':
      if (openCards[r.id]) delete openCards[r.id];
      else openCards[r.id] = true;
      drawList();
      break;
    case 'edit':
      openEditor(r);
      break;
    case 'delete':
      confirm('Удалить напоминание «' + r.name + '»?').then(function (yes) {
        if (yes) app().DeleteReminder(r.id).catch(errToast());
      });
      break;
  }
}

// ---- editor --------------------------------------------------------------------------------

var edited = null; // deep copy of the reminder being edited; null while the list is shown
var calMonth = null; // {year, month} of the inline calendar
var calcResult = '';

function editorShown() {
  return edited !== null;
}

function showList() {
  edited = null;
  $('reminderEditor').hidden = true;
  $('reminderEditor').textContent = '';
  var trackEditor = $('trackEditor');
  $('trackListWrap').hidden = !!(trackEditor && !trackEditor.hidden);
}

function openEditor(reminder) {
  var r = reminder ? JSON.parse(JSON.stringify(reminder)) : { id: 0, name: '', items: [] };
  r.items = (Array.isArray(r.items) ? r.items : []).map(function (it) {
    return { date: it.date || '', descr: it.descr || '', times: Array.isArray(it.times) ? it.times : [] };
  });
  edited = r;
  calcResult = '';
  var first = r.items.length ? monthGrid.parse(r.items[0].date) : null;
  var start = first || monthGrid.parse(todayISO());
  calMonth = { year: start.year, month: start.month };
  $('trackListWrap').hidden = true;
  var trackEditor = $('trackEditor');
  if (trackEditor) trackEditor.hidden = true;
  $('reminderEditor').hidden = false;
  drawEditor();
  $('content').scrollTop = 0;
}

function drawEditor() {
  var box = $('reminderEditor');
  box.innerHTML =
    '<div class="editor-head">' +
    '<button type="button" class="icon-btn" data-act="back" title="Назад" aria-label="Назад">←</button>' +
    '<span class="editor-title">' + (edited.id ? 'Напоминание' : 'Новое напоминание') + '</span>' +
    '</div>' +
    '<div class="field"><label class="field-label">Название</label>' +
    '<input type="text" class="input" data-f="name" placeholder="Например: Продлить лицензию" value="' + esc(edited.name) + '"></div>' +
    '<div class="card calc">' +
    '<div class="sub-head"><span>Калькулятор даты' +
    help('Посчитать дату: к исходной дате прибавить дни/недели/месяцы/годы. Затем добавить результат в список дат.') +
    '</span></div>' +
    '<div class="row field"><span class="row-label">Исходная дата</span><span class="calc-base"></span></div>' +
    '<div class="row field"><span class="row-label">Прибавить</span>' +
    '<input type="number" class="input num" min="0" max="999" value="0" data-calc="n">' +
    '<select class="input" data-calc="unit">' +
    CALC_UNITS.map(function (u) { return '<option value="' + u[0] + '">' + u[1] + '</option>'; }).join('') +
    '</select></div>' +
    '<div class="calc-result">Итог: <b class="calc-value">—</b></div>' +
    '<button type="button" class="mini-btn" data-act="calc-add">＋ добавить эту дату</button>' +
    '</div>' +
    '<div class="card">' +
    '<span class="step-badge">Шаг 1 — выберите дату</span>' +
    '<div class="rem-cal">' +
    '<div class="cal-head">' +
    '<button type="button" class="icon-btn" data-act="cal-prev" title="Предыдущий месяц" aria-label="Предыдущий месяц">‹</button>' +
    '<span class="cal-title"></span>' +
    '<button type="button" class="icon-btn" data-act="cal-next" title="Следующий месяц" aria-label="Следующий месяц">›</button>' +
    '</div><div class="cal-body"></div></div>' +
    '<div class="hint rem-hint"></div>' +
    '</div>' +
    '<span class="step-badge">Шаг 2 и 3 — для каждой даты описание и уведомления</span>' +
    '<div class="rem-items"></div>' +
    '<button type="button" class="btn primary wide" data-act="save">Сохранить напоминание</button>';
  var base = todayISO();
  box.querySelector('.calc-base').appendChild(
    dateField(base, function (d) {
      calcState.base = d;
      recompute();
    })
  );
  calcState = { base: base, n: 0, unit: 'day' };
  recompute(); // draws the calendar too
  drawItems();
}

// ---- date calculator -------------------------------------------------------------------------

var calcState = { base: '', n: 0, unit: 'day' };

// Days and weeks add days; months and years keep the day number, and a day the target month
// lacks rolls over into the next month (31 January + 1 month = 3 March, 2 March in a leap
// year), which is what the Date constructor does.
function addToDate(iso, n, unit) {
  var p = monthGrid.parse(iso);
  if (!p) return '';
  var d;
  if (unit === 'week') d = new Date(p.year, p.month - 1, p.day + 7 * n);
  else if (unit === 'month') d = new Date(p.year, p.month - 1 + n, p.day);
  else if (unit === 'year') d = new Date(p.year + n, p.month - 1, p.day);
  else d = new Date(p.year, p.month - 1, p.day + n);
  return monthGrid.iso(d.getFullYear(), d.getMonth() + 1, d.getDate());
}

function recompute() {
  var box = $('reminderEditor');
  calcResult = calcState.base ? addToDate(calcState.base, calcState.n, calcState.unit) : '';
  box.querySelector('.calc-value').textContent = calcResult ? fmtDate(calcResult) : '—';
  drawCalendar();
}

// ---- inline calendar ------------------------------------------------------------------------------

function drawCalendar() {
  var box = $('reminderEditor');
  var cal = box.querySelector('.rem-cal');
  if (!cal || !edited) return;
  cal.querySelector('.cal-title').textContent = monthGrid.title(calMonth.year, calMonth.month);
  var dates = Object.create(null);
  edited.items.forEach(function (it) {
    dates[it.date] = true;
  });
  monthGrid.render(cal.querySelector('.cal-body'), calMonth.year, calMonth.month, {
    clickable: true,
    mark: function (iso) {
      if (dates[iso]) return 'selected';
      return iso === calcResult ? 'calc' : '';
    },
  });
  box.querySelector('.rem-hint').textContent =
    'Нажмите день — он добавится ниже. Для каждой даты вводится своё описание и время уведомления. (' +
    edited.items.length + '/' + MAX_DATES + ')';
}

function addDate(iso) {
  if (!iso) return;
  if (edited.items.some(function (it) { return it.date === iso; })) {
    toast('Эта дата уже добавлена ниже', 'err');
    return;
  }
  if (edited.items.length >= MAX_DATES) {
    toast('Максимум ' + MAX_DATES + ' дат', 'err');
    return;
  }
  edited.items.push({ date: iso, descr: '', times: [] });
  drawCalendar();
  drawItems();
  var block = $('reminderEditor').querySelector('.item-block[data-item="' + (edited.items.length - 1) + '"]');
  if (block && block.scrollIntoView) block.scrollIntoView({ block: 'nearest' });
}

// ---- item blocks ------------------------------------------------------------------------------------

function timesHtml(it) {
  var locked = blank(it.descr);
  var html = '';
  it.times.forEach(function (t, k) {
    html +=
      '<div class="time-row" data-time="' + k + '">🔔 ' +
      timeFieldHtml(t) +
      '<button type="button" class="icon-btn sm" data-act="time-del" title="Убрать" aria-label="Убрать">✕</button></div>';
  });
  if (!it.times.length && !locked) html += '<div class="empty">времён нет — добавьте</div>';
  html += '<button type="button" class="mini-btn" data-act="time-add"' + (locked ? ' disabled' : '') + '>＋ время</button>';
  return html;
}

function blockHtml(i) {
  var it = edited.items[i];
  return (
    '<div class="card item-block" data-item="' + i + '">' +
    '<div class="row item-head"><b>' + esc(fmtDate(it.date)) + '</b>' +
    '<button type="button" class="icon-btn sm" data-act="item-del" title="Убрать дату" aria-label="Убрать дату">🗑</button></div>' +
    '<label class="field-label">Описание (текст уведомления)</label>' +
    '<textarea class="input" rows="2" placeholder="что напомнить в этот день…">' + esc(it.descr) + '</textarea>' +
    '<label class="field-label">Уведомления — во сколько показать' +
    '<span class="lock-mark"' + (blank(it.descr) ? '' : ' hidden') + '> сначала введите описание</span></label>' +
    '<div class="times">' + timesHtml(it) + '</div>' +
    '</div>'
  );
}

function drawItems() {
  var box = $('reminderEditor').querySelector('.rem-items');
  box.innerHTML = edited.items.length
    ? byDate(edited.items).map(blockHtml).join('')
    : '<div class="empty">Дат пока нет — выберите день в календаре выше.</div>';
}

function redrawBlock(i) {
  var old = $('reminderEditor').querySelector('.item-block[data-item="' + i + '"]');
  if (!old) return;
  var holder = document.createElement('div');
  holder.innerHTML = blockHtml(i);
  old.replaceWith(holder.firstChild);
}

// Only the times part: the description field keeps its focus and caret.
function redrawTimes(i) {
  var block = $('reminderEditor').querySelector('.item-block[data-item="' + i + '"]');
  if (!block) return;
  var it = edited.items[i];
  block.querySelector('.times').innerHTML = timesHtml(it);
  block.querySelector('.lock-mark').hidden = !blank(it.descr);
}

// ---- editor events ---------------------------------------------------------------------------------

function onEditorClick(e) {
  if (!editorShown()) return;
  var day = e.target.closest('.rem-cal .cal-day[data-date]');
  if (day) return addDate(day.dataset.date);
  var act = e.target.closest('[data-act]');
  if (!act) return;
  var block = act.closest('.item-block');
  var i = block ? Number(block.dataset.item) : -1;
  switch (act.dataset.act) {
    case 'back':
      showList();
      loadList();
      break;
    case 'cal-prev':
    case 'cal-next':
      calMonth = monthGrid.shift(calMonth.year, calMonth.month, act.dataset.act === 'cal-prev' ? -1 : 1);
      drawCalendar();
      break;
    case 'calc-add':
      if (!calcResult) return;
      var p = monthGrid.parse(calcResult);
      calMonth = { year: p.year, month: p.month };
      addDate(calcResult);
      drawCalendar();
      break;
    case 'item-del':
      edited.items.splice(i, 1);
      drawCalendar();
      drawItems();
      break;
    case 'time-add':
      if (blank(edited.items[i].descr)) {
        toast('Сначала введите описание для этой даты', 'err');
        return;
      }
      edited.items[i].times.push('09:00');
      redrawBlock(i);
      break;
    case 'time-del':
      edited.items[i].times.splice(Number(act.closest('.time-row').dataset.time), 1);
      redrawBlock(i);
      break;
    case 'save':
      save();
      break;
  }
}

function onEditorInput(e) {
  if (!editorShown()) return;
  var el = e.target;
  // Time fields are read when they settle; everything else as it is typed.
  if ((e.type === 'change') !== el.classList.contains('time')) return;
  if (el.dataset.f === 'name') {
    edited.name = el.value;
    return;
  }
  if (el.dataset.calc) {
    if (el.dataset.calc === 'n') calcState.n = parseInt(el.value, 10) || 0;
    else calcState.unit = el.value;
    recompute();
    return;
  }
  var block = el.closest('.item-block');
  if (!block) return;
  var i = Number(block.dataset.item);
  var it = edited.items[i];
  if (el.tagName === 'TEXTAREA') {
    var wasBlank = blank(it.descr);
    it.descr = el.value;
    if (wasBlank !== blank(it.descr)) redrawTimes(i);
    return;
  }
  var row = el.closest('.time-row');
  if (row) {
    var k = Number(row.dataset.time);
    it.times[k] = settleTime(el, it.times[k], '09:00');
  }
}

function save() {
  if (!edited.items.length) {
    toast('Добавьте хотя бы одну дату', 'err');
    return;
  }
  var record = JSON.parse(JSON.stringify(edited));
  var mine = edited;
  app()
    .SaveReminder(record)
    .then(function () {
      if (edited !== mine) return;
      showList();
      loadList();
    }, errToast());
}

// ---- module -------------------------------------------------------------------------------------------

export function render() {
  if (editorShown()) showList();
  return loadList();
}

export function init() {
  $('btnNewReminder').addEventListener('click', function () {
    openEditor(null);
  });
  $('reminderList').addEventListener('click', onListClick);
  var editor = $('reminderEditor');
  editor.addEventListener('click', onEditorClick);
  editor.addEventListener('input', onEditorInput);
  editor.addEventListener('change', onEditorInput);
  on('reminders:changed', function () {
    if (!editorShown()) loadList();
  });
  return loadList();
}
