// The read-only production calendar of the deadlines tab (`mount`): a month of working days,
// weekends and holidays, starting at the current month, with the names of the public holidays
// as tooltips. It is drawn again when the core sends "calendar:changed".

import { on, todayISO } from './common.js';
import { monthGrid } from './datepicker.js';

// Names by month and day, the same in every year.
var HOLIDAY_NAMES = {
  '01-01': 'Новый год',
  '01-02': 'Новогодние каникулы',
  '01-03': 'Новогодние каникулы',
  '01-04': 'Новогодние каникулы',
  '01-05': 'Новогодние каникулы',
  '01-06': 'Новогодние каникулы',
  '01-07': 'Рождество Христово',
  '01-08': 'Новогодние каникулы',
  '02-23': 'День защитника Отечества',
  '03-08': 'Международный женский день',
  '05-01': 'Праздник Весны и Труда',
  '05-09': 'День Победы',
  '06-12': 'День России',
  '11-04': 'День народного единства',
};

export function holidayName(iso, info) {
  var name = HOLIDAY_NAMES[iso.slice(5)];
  if (name) return name;
  return info && info.holiday ? 'Нерабочий день' : '';
}

var views = []; // every mounted view: {host, year, month}

function draw(view) {
  var g = monthGrid;
  view.host.querySelector('.cal-title').textContent = g.title(view.year, view.month);
  var note = view.host.querySelector('.cal-note');
  return g
    .render(view.host.querySelector('.cal-body'), view.year, view.month, {
      mark: function (iso) {
        return HOLIDAY_NAMES[iso.slice(5)] ? 'named' : '';
      },
      title: holidayName,
    })
    .then(function (days) {
      // Without data for the year only Saturdays and Sundays are days off: say so.
      var unknown = days.length > 0 && days[0].known === false;
      note.hidden = !unknown;
      note.textContent = unknown
        ? 'Нет данных производственного календаря за ' + view.year + ' год — праздники не отмечены.'
        : '';
    });
}

export function mount(host) {
  if (!host || views.some(function (v) { return v.host === host; })) return;
  var now = monthGrid.parse(todayISO());
  var view = { host: host, year: now.year, month: now.month };
  host.classList.add('calendar-view');
  host.innerHTML =
    '<div class="cal-head">' +
    '<button type="button" class="icon-btn" data-act="prev" title="Предыдущий месяц">‹</button>' +
    '<span class="cal-title"></span>' +
    '<button type="button" class="icon-btn" data-act="next" title="Следующий месяц">›</button>' +
    '</div>' +
    '<div class="cal-body"></div>' +
    '<div class="cal-note" hidden></div>';
  host.addEventListener('click', function (e) {
    var act = e.target.closest('[data-act]');
    if (!act) return;
    var next = monthGrid.shift(view.year, view.month, act.dataset.act === 'prev' ? -1 : 1);
    view.year = next.year;
    view.month = next.month;
    draw(view);
  });
  views.push(view);
  draw(view);
}

on('calendar:changed', function () {
  views.forEach(draw);
});
