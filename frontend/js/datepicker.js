// Calendar widgets shared by every page: the month grid of the production calendar
// (`monthGrid`), the modal date picker (`pickDate`) and the date button built on it
// (`dateField`).
//
// A grid asks `CalendarMonth` for its month; answers are cached per month until the core
// sends "calendar:changed", so re-marking a grid (a date added, a result moved) costs no call.
// A grid that was asked for another month while an answer was on its way ignores that answer.

import { app, esc, fmtDate, on, todayISO } from './common.js';
import { modal } from './ui.js';

var MONTHS = [
  'Январь', 'Февраль', 'Март', 'Апрель', 'Май', 'Июнь',
  'Июль', 'Август', 'Сентябрь', 'Октябрь', 'Ноябрь', 'Декабрь',
];
var WEEKDAYS = ['Пн', 'Вт', 'Ср', 'Чт', 'Пт', 'Сб', 'Вс'];

function pad2(n) {
  return (n < 10 ? '0' : '') + n;
}

function isoOf(year, month, day) {
  return year + '-' + pad2(month) + '-' + pad2(day);
}

// {year, month, day} of a YYYY-MM-DD text, or null.
function parseISO(text) {
  var m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(text || ''));
  if (!m) return null;
  var y = Number(m[1]);
  var mo = Number(m[2]);
  var d = Number(m[3]);
  if (mo < 1 || mo > 12 || d < 1 || d > 31) return null;
  return { year: y, month: mo, day: d };
}

// The month n months after (year, month), across year ends.
function shiftMonth(year, month, n) {
  var index = year * 12 + (month - 1) + n;
  return { year: Math.floor(index / 12), month: (index % 12) + 1 };
}

function monthTitle(year, month) {
  return MONTHS[month - 1] + ' ' + year;
}

// ---- month data ----------------------------------------------------------------------------

var cache = Object.create(null); // "YYYY-M" -> list of DayInfo

function loadMonth(year, month) {
  var key = year + '-' + month;
  if (cache[key]) return Promise.resolve(cache[key]);
  return app()
    .CalendarMonth(year, month)
    .then(function (days) {
      days = Array.isArray(days) ? days : [];
      if (days.length) cache[key] = days;
      return days;
    });
}

// ---- month grid ----------------------------------------------------------------------------

// Draws one month into el. Options:
//   clickable  days are buttons carrying data-date (the caller handles their clicks)
//   mark(iso, info) extra classes of a day, as one text
//   title(iso, info) tooltip of a day, or ''
// Resolves with the month's day list (empty on failure).
function renderGrid(el, year, month, opts) {
  opts = opts || {};
  var seq = (el.__gridSeq || 0) + 1;
  el.__gridSeq = seq;
  var key = year + '-' + month;
  if (!cache[key]) el.innerHTML = '<div class="cal-state">загрузка…</div>';
  return loadMonth(year, month).then(
    function (days) {
      if (el.__gridSeq !== seq) return days; // a newer month was asked for meanwhile
      if (!days.length) {
        el.innerHTML = '<div class="cal-state">ошибка</div>';
        return days;
      }
      el.innerHTML = gridHtml(year, month, days, opts);
      return days;
    },
    function () {
      if (el.__gridSeq === seq) el.innerHTML = '<div class="cal-state">ошибка</div>';
      return [];
    }
  );
}

function gridHtml(year, month, days, opts) {
  var today = todayISO();
  var html = '<div class="cal-grid">';
  WEEKDAYS.forEach(function (w, i) {
    html += '<div class="cal-wd' + (i >= 5 ? ' weekend' : '') + '">' + w + '</div>';
  });
  var lead = (new Date(year, month - 1, 1).getDay() + 6) % 7; // Monday first
  for (var i = 0; i < lead; i++) html += '<div class="cal-blank"></div>';
  days.forEach(function (info) {
    var iso = isoOf(year, month, info.day);
    var cls = 'cal-day';
    if (info.weekend) cls += ' weekend';
    if (info.holiday) cls += ' holiday';
    if (!info.work) cls += ' off';
    if (info.known === false) cls += ' unknown';
    if (iso === today) cls += ' today';
    var extra = opts.mark ? opts.mark(iso, info) : '';
    if (extra) cls += ' ' + extra;
    var tip = opts.title ? opts.title(iso, info) : '';
    var attrs = ' class="' + cls + '" data-date="' + iso + '"' + (tip ? ' title="' + esc(tip) + '"' : '');
    html += opts.clickable
      ? '<button type="button"' + attrs + '>' + info.day + '</button>'
      : '<div' + attrs + '>' + info.day + '</div>';
  });
  return html + '</div>';
}

// Keeps a grid's answer from an earlier calendar: the core has new data.
on('calendar:changed', function () {
  cache = Object.create(null);
});

export const monthGrid = {
  months: MONTHS,
  weekdays: WEEKDAYS,
  title: monthTitle,
  shift: shiftMonth,
  parse: parseISO,
  iso: isoOf,
  render: renderGrid,
};

// ---- date picker ---------------------------------------------------------------------------

// Resolves with the chosen YYYY-MM-DD, or with nothing when the user cancels, also by
// Escape or a press outside the box (the picker is then closed by the shell).
export function pickDate(initial) {
  return new Promise(function (resolve) {
    var selected = parseISO(initial) ? String(initial) : '';
    var start = parseISO(selected) || parseISO(todayISO());
    var shown = { year: start.year, month: start.month };
    var m = modal(
      '<div class="picker">' +
        '<div class="cal-head">' +
        '<button type="button" class="icon-btn" data-act="prev" title="Предыдущий месяц" aria-label="Предыдущий месяц">‹</button>' +
        '<span class="cal-title"></span>' +
        '<button type="button" class="icon-btn" data-act="next" title="Следующий месяц" aria-label="Следующий месяц">›</button>' +
        '</div>' +
        '<div class="cal-body"></div>' +
        '<div class="modal-actions">' +
        '<button type="button" class="btn sm" data-act="today">Сегодня</button>' +
        '<button type="button" class="btn sm" data-act="cancel">Отмена</button>' +
        '</div>' +
        '</div>'
    );
    var box = m.box;
    var done = false;
    var watcher = null;

    function finish(value) {
      if (done) return;
      done = true;
      if (watcher) watcher.disconnect();
      m.close();
      resolve(value);
    }

    function draw() {
      box.querySelector('.cal-title').textContent = monthTitle(shown.year, shown.month);
      renderGrid(box.querySelector('.cal-body'), shown.year, shown.month, {
        clickable: true,
        mark: function (iso) {
          return iso === selected ? 'selected' : '';
        },
      });
    }

    box.addEventListener('click', function (e) {
      var day = e.target.closest('.cal-day[data-date]');
      if (day) return finish(day.dataset.date);
      var act = e.target.closest('[data-act]');
      if (!act) return;
      var a = act.dataset.act;
      if (a === 'today') finish(todayISO());
      else if (a === 'cancel') finish(undefined);
      else {
        shown = shiftMonth(shown.year, shown.month, a === 'prev' ? -1 : 1);
        draw();
      }
    });

    // Closed from outside (Escape, a press on the overlay, another box): a cancel.
    var overlay = box.parentNode;
    if (overlay && typeof MutationObserver === 'function') {
      watcher = new MutationObserver(function () {
        if (box.parentNode !== overlay || overlay.hidden) finish(undefined);
      });
      watcher.observe(overlay, { childList: true, attributes: true, attributeFilter: ['hidden'] });
    }
    draw();
  });
}

// A button showing a date (or "выбрать дату…"); a click opens the picker on it, and a choice
// updates the button and is passed to onPick.
export function dateField(initial, onPick) {
  var button = document.createElement('button');
  button.type = 'button';
  button.className = 'date-btn';
  var value = initial || '';
  function show() {
    button.textContent = value ? fmtDate(value) : 'выбрать дату…';
  }
  show();
  button.addEventListener('click', function () {
    pickDate(value).then(function (picked) {
      if (!picked) return;
      value = picked;
      show();
      if (typeof onPick === 'function') onPick(picked);
    });
  });
  return button;
}
