// The track editor of the deadlines tab: it takes the list area's place while a track is
// edited, and the core recomputes the steps' planned dates (PreviewTrack) as the user types.
//
// The track list (tracks.js) opens it with `open`, asks `isOpen` and drops an unsaved edit
// with `close`; `init` installs its listeners once, on the editor's fixed container, and takes
// the function that reads the list again after the editor is left by "back" or a save.

import { $, app, errToast, esc, fmtDate, settleTime, timeFieldHtml, todayISO, toast } from './common.js';
import { dateField } from './datepicker.js';
import { confirm, help } from './ui.js';

var OFFSET_UNITS = [
  ['cal_day', 'календарных дней'],
  ['work_day', 'рабочих дней'],
  ['month', 'месяцев'],
];
var REPEAT_UNITS = [
  ['day', 'дней'],
  ['week', 'недель'],
  ['month', 'месяцев'],
  ['year', 'лет'],
];
var ANCHORS = {
  start: 'от даты отсчёта',
  prev_plan: 'от плановой даты пред. шага',
  prev_actual: 'от фактической даты пред. шага',
};
// The first step has no step before it; later steps offer the previous step first.
var FIRST_ANCHORS = ['start'];
var LATER_ANCHORS = ['prev_actual', 'prev_plan', 'start'];
var REPEAT_ANCHORS = [
  ['actual', 'факта'],
  ['plan', 'плана'],
];
var REMINDER_KINDS = [
  ['days_before', 'За N дней до'],
  ['daily_until', 'Каждый день, пока не отмечено'],
  ['on_date', 'В конкретную дату'],
];
var PREVIEW_DELAY = 120; // ms without a further change before the core is asked

function labelOf(list, value) {
  for (var i = 0; i < list.length; i++) if (list[i][0] === value) return list[i][1];
  return value || '';
}

function optionsHtml(list, value) {
  return list
    .map(function (o) {
      return '<option value="' + esc(o[0]) + '"' + (o[0] === value ? ' selected' : '') + '>' + esc(o[1]) + '</option>';
    })
    .join('');
}

// Empty or not a number reads as the fallback.
function intOf(text, fallback) {
  var n = parseInt(text, 10);
  return isNaN(n) ? fallback : n;
}

function clone(value) {
  return JSON.parse(JSON.stringify(value));
}

// ---- new records -------------------------------------------------------------------------------

function newStep(first) {
  return {
    ord: 0,
    title: '',
    descr: '',
    dateMode: 'computed',
    fixedDate: '',
    anchor: first ? 'start' : 'prev_actual',
    offsetN: first ? 0 : 3,
    offsetUnit: 'work_day',
    moveOffHoliday: true,
    reminders: [],
    outcomes: [],
  };
}

function newTrack() {
  return {
    id: 0,
    profileId: 0,
    name: '',
    descr: '',
    mode: 'simple',
    startDate: todayISO(),
    repeatOn: false,
    repeatN: 1,
    repeatUnit: 'month',
    repeatAnchor: 'actual',
    notifyTime: '13:00',
    active: true,
    sortOrder: 0,
    steps: [newStep(true)],
  };
}

function newReminder() {
  return { id: 0, kind: 'days_before', n: 1, onDate: '', useWorkdays: false, text: '' };
}

// A track as the editor works on it: every list present (the core may send null).
function normalise(track) {
  var t = clone(track || {});
  t.steps = Array.isArray(t.steps) ? t.steps : [];
  t.steps.forEach(function (s) {
    s.reminders = Array.isArray(s.reminders) ? s.reminders : [];
    s.outcomes = Array.isArray(s.outcomes) ? s.outcomes : [];
  });
  return t;
}

// ---- editor state --------------------------------------------------------------------------------

var onClosed = function () {}; // reads the list again
var edited = null; // deep copy of the track being edited, or null when the list is shown
var preview = []; // planned date per step from the last answer that was applied
var expanded = Object.create(null); // step index -> true
var session = 0; // counts editor openings: answers for an earlier opening are dropped
var previewTimer = null;
var previewSent = 0; // number of the last preview request sent
var previewShown = 0; // number of the request whose answer is shown

export function isOpen() {
  return edited !== null;
}

// Back to the list; an unsaved edit is dropped.
export function close() {
  cancelPreview();
  edited = null;
  $('trackEditor').hidden = true;
  $('trackEditor').textContent = '';
  // The reminder editor shares the place: leave it in front when it is open.
  var remEditor = $('reminderEditor');
  $('trackListWrap').hidden = !!(remEditor && !remEditor.hidden);
}

function cancelPreview() {
  if (previewTimer) clearTimeout(previewTimer);
  previewTimer = null;
}

// Asks the core for the planned dates once the user pauses (or at once).
function requestPreview(now) {
  if (!isOpen()) return;
  cancelPreview();
  if (now) sendPreview();
  else previewTimer = setTimeout(sendPreview, PREVIEW_DELAY);
}

function sendPreview() {
  previewTimer = null;
  if (!isOpen()) return;
  var mine = session;
  var seq = ++previewSent;
  app()
    .PreviewTrack(clone(edited))
    .then(
      function (dates) {
        return Array.isArray(dates) ? dates : [];
      },
      function () {
        return [];
      }
    )
    .then(function (dates) {
      // An answer that overtook a later request's answer would show stale dates.
      if (mine !== session || !isOpen() || seq < previewShown) return;
      previewShown = seq;
      preview = dates;
      applyPreview();
    });
}

// Puts the previewed dates into the step cards without redrawing them, so that a field being
// typed in keeps its focus and caret.
function applyPreview() {
  var box = $('trackEditor');
  edited.steps.forEach(function (s, i) {
    var card = box.querySelector('.step-card[data-step="' + i + '"]');
    if (!card) return;
    var date = preview[i] || '';
    var head = card.querySelector('.step-date');
    if (head) head.textContent = date ? '→ ' + fmtDate(date) : '';
    var result = card.querySelector('.step-result');
    if (result) {
      result.hidden = !date;
      result.innerHTML = date ? 'Получится: <b>' + esc(fmtDate(date)) + '</b>' : '';
    }
  });
}

// ---- editor markup -------------------------------------------------------------------------------

function field(label, tip, inner) {
  return '<div class="field"><label class="field-label">' + esc(label) + (tip ? help(tip) : '') + '</label>' + inner + '</div>';
}

function seg(name, options, value) {
  return (
    '<div class="seg" data-seg="' + name + '">' +
    options
      .map(function (o) {
        return '<button type="button" class="seg-btn' + (o[0] === value ? ' active' : '') + '" data-value="' + o[0] + '">' + esc(o[1]) + '</button>';
      })
      .join('') +
    '</div>'
  );
}

function toggle(name, on, extra) {
  return '<label class="switch"><input type="checkbox" data-f="' + name + '"' + (on ? ' checked' : '') + (extra || '') + '><span class="slider"></span></label>';
}

function stepSummary(s) {
  if (s.dateMode === 'calendar') return s.fixedDate ? 'по календарю' : 'дата не выбрана';
  return [s.offsetN, labelOf(OFFSET_UNITS, s.offsetUnit), ANCHORS[s.anchor] || ANCHORS.start].join(' ');
}

function stepTitleHtml(s) {
  return s.title ? esc(s.title) : '<i>без названия</i>';
}

function reminderRowHtml(r, k) {
  var html =
    '<div class="rem-row" data-rem="' + k + '">' +
    '<div class="row">' +
    '<select class="input" data-f="kind" aria-label="Когда напомнить">' + optionsHtml(REMINDER_KINDS, r.kind) + '</select>' +
    '<button type="button" class="icon-btn sm" data-act="rem-del" title="Убрать" aria-label="Убрать">✕</button>' +
    '</div>';
  if (r.kind === 'on_date') {
    html += '<div class="row"><span class="date-slot" data-slot="onDate"></span></div>';
  } else {
    html +=
      '<div class="row">' +
      '<input type="number" class="input num" min="0" max="365" data-f="n" aria-label="Сколько дней" value="' + esc(r.n) + '">' +
      '<label class="check"><input type="checkbox" data-f="useWorkdays"' + (r.useWorkdays ? ' checked' : '') + '> в рабочих днях</label>' +
      '</div>';
  }
  html +=
    '<input type="text" class="input" data-f="text" placeholder="текст напоминания (покажется во всплывашке)" value="' + esc(r.text) + '">' +
    '</div>';
  return html;
}

function targetOptionsHtml(stepIndex, value) {
  var html = '<option value="-1"' + (value === -1 ? ' selected' : '') + '>завершить срок</option>';
  edited.steps.forEach(function (s, j) {
    if (j === stepIndex) return;
    html +=
      '<option value="' + j + '" data-target="' + j + '"' + (value === j ? ' selected' : '') + '>' +
      esc('перейти к шагу ' + (j + 1) + ': ' + (s.title || 'без названия')) + '</option>';
  });
  return html;
}

function outcomesHtml(s, i) {
  var html =
    '<div class="sub-head"><span>Развилка — кнопки выбора' +
    help(
      'Что вы нажмёте, когда дойдёте до этого шага. Каждая кнопка ведёт на свой следующий шаг или завершает срок — так получается «если так — туда, если иначе — сюда». Если кнопок нет, после шага просто идёт следующий по порядку.'
    ) +
    '</span><button type="button" class="mini-btn" data-act="out-add">+ кнопка</button></div>' +
    '<div class="hint">Эти кнопки появятся, когда дойдёте до шага. Какую нажмёте — туда срок и пойдёт.<br>' +
    '<b>Пример:</b> «Всё в порядке» → шаг «Сдать отчёт»; «Есть замечания» → шаг «Запросить документы».</div>';
  if (!s.outcomes.length) {
    html += '<div class="empty">Кнопок нет — после этого шага просто пойдёт следующий по порядку. Нажмите «+ кнопка», чтобы сделать развилку.</div>';
  } else {
    html += '<div class="out-cols"><span>что нажмёте</span><span>куда перейти</span></div>';
    s.outcomes.forEach(function (o, k) {
      html +=
        '<div class="out-row" data-out="' + k + '">' +
        '<input type="text" class="input" data-f="label" placeholder="напр. «Принято»" value="' + esc(o.label) + '">' +
        '<span class="arrow">→</span>' +
        '<select class="input" data-f="nextOrd">' + targetOptionsHtml(i, o.nextOrd) + '</select>' +
        '<button type="button" class="icon-btn sm" data-act="out-del" title="Убрать" aria-label="Убрать">✕</button>' +
        '</div>';
    });
    if (edited.steps.length === 1) {
      html +=
        '<div class="hint">Сейчас в сроке только этот шаг, поэтому кнопка может лишь «завершить срок». Добавьте ещё шаги (кнопка «+ Шаг» внизу) — и кнопки смогут вести на них.</div>';
    }
  }
  return '<div class="outcomes">' + html + '</div>';
}

function stepCardHtml(i) {
  var s = edited.steps[i];
  var open = !!expanded[i];
  var date = preview[i] || '';
  var html =
    '<div class="card step-card' + (open ? ' open' : '') + '" data-step="' + i + '">' +
    '<div class="step-head" data-act="step-toggle" role="button" tabindex="0" aria-expanded="' + (open ? 'true' : 'false') + '">' +
    '<div class="step-line"><span class="step-no">' + (i + 1) + '</span>' +
    '<span class="step-title">' + stepTitleHtml(s) + '</span>' +
    '<span class="step-date">' + (date ? '→ ' + esc(fmtDate(date)) : '') + '</span>' +
    '<span class="step-arrow">' + (open ? '▾' : '▸') + '</span></div>' +
    '<div class="step-summary">' + esc(stepSummary(s)) + '</div>' +
    '</div>';
  if (!open) return html + '</div>';

  html +=
    '<div class="step-body">' +
    field('Что сделать (название шага)', '', '<input type="text" class="input" data-f="title" placeholder="Например: Провести проверку" value="' + esc(s.title) + '">') +
    field('Описание шага', 'Подробности — покажутся во всплывающем напоминании.', '<textarea class="input" rows="2" data-f="descr" placeholder="что именно нужно сделать…">' + esc(s.descr) + '</textarea>') +
    field(
      'Когда наступает',
      'Дата шага. Можно выбрать по календарю или вычислить от даты отсчёта / предыдущего шага.',
      seg('dateMode', [['calendar', 'По календарю'], ['computed', 'Вычислить']], s.dateMode === 'calendar' ? 'calendar' : 'computed')
    );
  if (s.dateMode === 'calendar') {
    html += '<div class="row field"><span class="row-label">Дата</span><span class="date-slot" data-slot="fixedDate"></span></div>';
  } else {
    var anchors = i === 0 ? FIRST_ANCHORS : LATER_ANCHORS;
    html +=
      field(
        'На сколько сдвинуть',
        '',
        '<div class="row"><input type="number" class="input num" min="0" max="999" data-f="offsetN" value="' + esc(s.offsetN) + '">' +
          '<select class="input" data-f="offsetUnit">' + optionsHtml(OFFSET_UNITS, s.offsetUnit) + '</select></div>'
      ) +
      field(
        'Считать',
        'От даты отсчёта срока, либо от плановой/фактической даты предыдущего шага.',
        '<select class="input" data-f="anchor">' +
          optionsHtml(anchors.map(function (a) { return [a, ANCHORS[a]]; }), s.anchor) +
          '</select>'
      ) +
      '<div class="row field"><span class="row-label">Переносить с выходного/праздника' +
      help('Если дата выпала на выходной или праздник — перенести на ближайший рабочий день.') +
      '</span>' + toggle('moveOffHoliday', s.moveOffHoliday) + '</div>';
  }
  html +=
    '<div class="step-result"' + (date ? '' : ' hidden') + '>' + (date ? 'Получится: <b>' + esc(fmtDate(date)) + '</b>' : '') + '</div>';

  html +=
    '<div class="sub-head"><span>Напоминания' + help('Когда напоминать про этот шаг. Можно несколько.') + '</span>' +
    '<button type="button" class="mini-btn" data-act="rem-add">+ напоминание</button></div>';
  html += s.reminders.length ? s.reminders.map(reminderRowHtml).join('') : '<div class="empty">напоминаний нет</div>';

  if (edited.mode === 'advanced') html += outcomesHtml(s, i);

  html +=
    '<div class="step-tools">' +
    '<button type="button" class="mini-btn" data-act="step-up" title="Шаг выше" aria-label="Шаг выше"' + (i === 0 ? ' disabled' : '') + '>↑</button>' +
    '<button type="button" class="mini-btn" data-act="step-down" title="Шаг ниже" aria-label="Шаг ниже"' + (i === edited.steps.length - 1 ? ' disabled' : '') + '>↓</button>' +
    '<button type="button" class="mini-btn danger" data-act="step-del">Удалить шаг</button>' +
    '</div></div></div>';
  return html;
}

// Date buttons are elements with their own listener: they go in after the markup.
function fillDateSlots(root) {
  root.querySelectorAll('.date-slot').forEach(function (slot) {
    var card = slot.closest('.step-card');
    if (!card) return;
    var s = edited.steps[Number(card.dataset.step)];
    var row = slot.closest('.rem-row');
    if (row) {
      var r = s.reminders[Number(row.dataset.rem)];
      slot.appendChild(dateField(r.onDate, function (d) {
        r.onDate = d;
      }));
    } else {
      slot.appendChild(dateField(s.fixedDate, function (d) {
        s.fixedDate = d;
        updateStepHead(Number(card.dataset.step));
        requestPreview();
      }));
    }
  });
}

function drawSteps() {
  var box = $('trackEditor').querySelector('.steps');
  box.innerHTML = edited.steps.map(function (s, i) { return stepCardHtml(i); }).join('');
  fillDateSlots(box);
}

function redrawStep(i) {
  var old = $('trackEditor').querySelector('.step-card[data-step="' + i + '"]');
  if (!old) return;
  var holder = document.createElement('div');
  holder.innerHTML = stepCardHtml(i);
  var card = holder.firstChild;
  old.replaceWith(card);
  fillDateSlots(card);
}

function updateStepHead(i) {
  var card = $('trackEditor').querySelector('.step-card[data-step="' + i + '"]');
  if (!card) return;
  var s = edited.steps[i];
  card.querySelector('.step-title').innerHTML = stepTitleHtml(s);
  card.querySelector('.step-summary').textContent = stepSummary(s);
}

function drawEditor() {
  var t = edited;
  var box = $('trackEditor');
  var repeatRows = '';
  if (t.repeatOn) {
    repeatRows =
      '<div class="row field"><span class="row-label">Каждые</span>' +
      '<input type="number" class="input num" min="1" max="99" data-f="repeatN" value="' + esc(t.repeatN) + '">' +
      '<select class="input" data-f="repeatUnit">' + optionsHtml(REPEAT_UNITS, t.repeatUnit) + '</select></div>' +
      '<div class="row field"><span class="row-label">Считать от' +
      help('От факта — следующий раз считается от даты, когда вы реально отметили. От плана — от запланированной даты.') +
      '</span><select class="input" data-f="repeatAnchor">' + optionsHtml(REPEAT_ANCHORS, t.repeatAnchor) + '</select></div>';
  }
  box.innerHTML =
    '<div class="editor-head">' +
    '<button type="button" class="icon-btn" data-act="back" title="Назад" aria-label="Назад">←</button>' +
    '<span class="editor-title">' + (t.id ? 'Изменить срок' : 'Новый срок') + '</span>' +
    '<button type="button" class="btn sm primary" data-act="save">Сохранить</button>' +
    '</div>' +
    field('Название', '', '<input type="text" class="input" data-f="name" placeholder="Например: Сдать отчёт" value="' + esc(t.name) + '">') +
    field('Описание', 'Короткое пояснение, о чём этот срок. Необязательно.', '<textarea class="input" rows="2" data-f="descr" placeholder="о чём этот срок…">' + esc(t.descr) + '</textarea>') +
    field('Дата отсчёта', 'Дата, от которой считаются все шаги. Можно выбрать в календаре. При запуске срок начнётся с неё.', '<span class="start-slot"></span>') +
    field('Режим', 'Простой — шаги идут по очереди. Углублённый — у шага можно сделать развилку «если выбрал A — иди на шаг 3».', seg('mode', [['simple', 'Простой'], ['advanced', 'Углублённый']], t.mode === 'advanced' ? 'advanced' : 'simple')) +
    '<div class="card group">' +
    '<div class="row field"><span class="row-label">Повтор' +
    help('Срок запустится заново после завершения. Например, каждые 3 месяца. Выключено — разовый.') +
    '</span>' + toggle('repeatOn', t.repeatOn) + '</div>' +
    repeatRows +
    '<div class="row field"><span class="row-label">Время напоминаний<span class="row-sub">когда показывать в течение дня</span></span>' +
    timeFieldHtml(t.notifyTime, 'data-f="notifyTime"') + '</div>' +
    '</div>' +
    '<div class="section-head"><h3 class="section-title">Шаги</h3><button type="button" class="mini-btn" data-act="step-add">+ Шаг</button></div>' +
    '<div class="steps"></div>';
  box.querySelector('.start-slot').appendChild(
    dateField(t.startDate, function (d) {
      edited.startDate = d;
      requestPreview();
    })
  );
  drawSteps();
}

// Opens the editor on a copy of the track, or on a new one for null.
export function open(track) {
  session++;
  cancelPreview();
  edited = normalise(track || newTrack());
  if (!edited.startDate) edited.startDate = todayISO();
  preview = [];
  previewShown = 0;
  expanded = Object.create(null);
  expanded[0] = true;
  $('trackListWrap').hidden = true;
  var remEditor = $('reminderEditor');
  if (remEditor) remEditor.hidden = true;
  $('trackEditor').hidden = false;
  drawEditor();
  $('content').scrollTop = 0;
  requestPreview(true);
}

// ---- editor input --------------------------------------------------------------------------------

// Where an input of the editor writes: the track, a step, a step's reminder or outcome.
function targetOf(el) {
  var card = el.closest('.step-card');
  if (!card) return { obj: edited, where: 'track' };
  var i = Number(card.dataset.step);
  var s = edited.steps[i];
  var rem = el.closest('.rem-row');
  if (rem) return { obj: s.reminders[Number(rem.dataset.rem)], where: 'reminder', step: i };
  var out = el.closest('.out-row');
  if (out) return { obj: s.outcomes[Number(out.dataset.out)], where: 'outcome', step: i };
  return { obj: s, where: 'step', step: i };
}

// Selects, check boxes and time fields are read on change; typed text on every input.
function settlesOnChange(el) {
  return el.tagName === 'SELECT' || el.type === 'checkbox' || el.classList.contains('time');
}

// Fields whose change can move a planned date.
var DATE_FIELDS = { offsetN: 1, offsetUnit: 1, anchor: 1, moveOffHoliday: 1 };

function onEditorInput(e) {
  var el = e.target;
  var name = el.dataset && el.dataset.f;
  if (!name || !isOpen()) return;
  if (e.type === 'input' && settlesOnChange(el)) return;
  var target = targetOf(el);
  var obj = target.obj;
  if (!obj) return;
  var value;
  if (el.type === 'checkbox') value = el.checked;
  else if (name === 'repeatN') value = intOf(el.value, 1);
  else if (name === 'offsetN' || name === 'n') value = intOf(el.value, 0);
  else if (name === 'nextOrd') value = intOf(el.value, -1);
  else value = el.value;

  // A cleared time means the default, a mistyped one the time it had; the field shows which.
  if (name === 'notifyTime') value = settleTime(el, obj.notifyTime, '13:00');
  obj[name] = value;

  if (target.where === 'track') {
    if (name === 'repeatOn') drawEditor();
    return;
  }
  if (target.where === 'step') {
    if (name === 'title') {
      updateStepHead(target.step);
      // Other steps' outcome lists name this step.
      $('trackEditor')
        .querySelectorAll('option[data-target="' + target.step + '"]')
        .forEach(function (o) {
          o.textContent = 'перейти к шагу ' + (target.step + 1) + ': ' + (value || 'без названия');
        });
    }
    if (DATE_FIELDS[name]) {
      updateStepHead(target.step);
      requestPreview();
    }
    return;
  }
  if (target.where === 'reminder' && name === 'kind') redrawStep(target.step);
}

function onEditorClick(e) {
  var segBtn = e.target.closest('.seg-btn');
  if (segBtn) return onSegment(segBtn);
  var button = e.target.closest('[data-act]');
  if (!button || !isOpen()) return;
  var card = button.closest('.step-card');
  var i = card ? Number(card.dataset.step) : -1;
  var s = i >= 0 ? edited.steps[i] : null;
  switch (button.dataset.act) {
    case 'back':
      close();
      onClosed();
      break;
    case 'save':
      save();
      break;
    case 'step-add':
      edited.steps.push(newStep(edited.steps.length === 0));
      expanded[edited.steps.length - 1] = true;
      drawSteps();
      requestPreview();
      break;
    case 'step-toggle':
      if (expanded[i]) delete expanded[i];
      else expanded[i] = true;
      redrawStep(i);
      break;
    case 'step-up':
    case 'step-down': {
      var j = button.dataset.act === 'step-up' ? i - 1 : i + 1;
      if (j < 0 || j >= edited.steps.length) break;
      // Outcome targets are positions and stay as they are.
      var moved = edited.steps[i];
      edited.steps[i] = edited.steps[j];
      edited.steps[j] = moved;
      var movedDate = preview[i];
      preview[i] = preview[j];
      preview[j] = movedDate;
      expanded = Object.create(null);
      expanded[j] = true;
      drawSteps();
      requestPreview();
      break;
    }
    case 'step-del':
      if (edited.steps.length <= 1) {
        toast('Должен остаться хотя бы один шаг', 'err');
        break;
      }
      confirm('Удалить этот шаг?').then(function (yes) {
        if (!yes || !isOpen() || edited.steps[i] !== s) return;
        edited.steps.splice(i, 1);
        var next = Object.create(null);
        Object.keys(expanded).forEach(function (k) {
          k = Number(k);
          if (k < i) next[k] = true;
          else if (k > i) next[k - 1] = true;
        });
        expanded = next;
        preview.splice(i, 1);
        drawSteps();
        requestPreview();
      });
      break;
    case 'rem-add':
      s.reminders.push(newReminder());
      redrawStep(i);
      break;
    case 'rem-del':
      s.reminders.splice(Number(button.closest('.rem-row').dataset.rem), 1);
      redrawStep(i);
      break;
    case 'out-add':
      s.outcomes.push({ label: '', nextOrd: -1 });
      redrawStep(i);
      break;
    case 'out-del':
      s.outcomes.splice(Number(button.closest('.out-row').dataset.out), 1);
      redrawStep(i);
      break;
  }
}

function onSegment(button) {
  var group = button.closest('.seg');
  var value = button.dataset.value;
  var card = button.closest('.step-card');
  if (!card) {
    if (group.dataset.seg !== 'mode' || edited.mode === value) return;
    edited.mode = value;
    drawEditor();
    return;
  }
  var i = Number(card.dataset.step);
  if (edited.steps[i].dateMode === value) return;
  edited.steps[i].dateMode = value;
  redrawStep(i);
  requestPreview();
}

function save() {
  var t = edited;
  if (!String(t.name || '').trim()) return toast('Введите название срока', 'err');
  if (t.steps.some(function (s) { return !String(s.title || '').trim(); })) {
    return toast('У каждого шага должно быть название', 'err');
  }
  if (
    t.mode === 'advanced' &&
    t.steps.some(function (s) {
      return s.outcomes.some(function (o) { return !String(o.label || '').trim(); });
    })
  ) {
    return toast('У каждого исхода должна быть подпись кнопки', 'err');
  }
  var mine = session;
  app()
    .SaveTrack(clone(t))
    .then(function () {
      if (mine !== session || !isOpen()) return;
      close();
      onClosed();
    }, errToast());
}

// The words of a repeat unit ("месяцев"), for the list's cards.
export function repeatUnitLabel(unit) {
  return labelOf(REPEAT_UNITS, unit);
}

export function init(onLeft) {
  onClosed = onLeft;
  var editor = $('trackEditor');
  editor.addEventListener('click', onEditorClick);
  editor.addEventListener('input', onEditorInput);
  editor.addEventListener('change', function (e) {
    if (settlesOnChange(e.target)) onEditorInput(e);
  });
}
