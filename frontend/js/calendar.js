// The production calendar of the deadlines tab (`mount`): a month of working days, weekends
// and holidays, starting at the current month, with the names of the public holidays as
// tooltips. A day of a year the calendar holds can be marked by hand (a day off, a working
// day, a shortened day); marked days are outlined, and "сбросить правки" removes a year's
// marks. Below the month: the export of the deadlines as an .ics file and, in browser mode,
// the address a calendar program subscribes to. `importCalendarFile` loads a year from a file
// (the settings' button). Everything is drawn again when the core sends "calendar:changed".

import { app, errToast, esc, fmtDate, on, takeDownload, toast, todayISO } from './common.js';
import { bridgeKind } from './bridge.js';
import { monthGrid } from './datepicker.js';
import { confirm, modal } from './ui.js';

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

var MARK_LABELS = { holiday: 'нерабочий день', work: 'рабочий день', short: 'сокращённый день' };

var views = []; // every mounted view: {host, year, month, days}
var markedYears = []; // the years with hand marks, from the last CalendarInfo

function dayTitle(iso, info) {
  var name = holidayName(iso, info);
  if (!info || !info.mark) return name;
  return (name ? name + ' · ' : '') + 'правка: ' + MARK_LABELS[info.mark];
}

function draw(view) {
  var g = monthGrid;
  view.host.querySelector('.cal-title').textContent = g.title(view.year, view.month);
  var note = view.host.querySelector('.cal-note');
  return g
    .render(view.host.querySelector('.cal-body'), view.year, view.month, {
      clickable: true,
      mark: function (iso, info) {
        var cls = HOLIDAY_NAMES[iso.slice(5)] ? 'named' : '';
        if (info && info.mark) cls += ' marked mark-' + info.mark;
        return cls.trim();
      },
      title: dayTitle,
    })
    .then(function (days) {
      view.days = days;
      // Without data for the year the holidays are the Labour Code's (or, outside the years it
      // covers, only Saturdays and Sundays are days off): say so.
      var unknown = days.length > 0 && days[0].known === false;
      var provisional = unknown && days[0].provisional === true;
      note.hidden = !unknown;
      note.textContent = provisional
        ? 'Календарь на ' + view.year + ' год предварительный: праздники по ТК РФ, переносы ещё не утверждены'
        : unknown
          ? 'Нет данных производственного календаря за ' + view.year + ' год — праздники не отмечены.'
          : '';
      note.classList.toggle('provisional', provisional);
      drawMarksLine(view);
    });
}

function drawMarksLine(view) {
  var line = view.host.querySelector('.cal-marks');
  var marked = markedYears.indexOf(view.year) >= 0;
  line.hidden = !marked;
  line.innerHTML = marked
    ? '<span>Есть правки за ' + view.year + ' год (обведены)</span>' +
      '<button type="button" class="mini-btn" data-act="reset">сбросить правки</button>'
    : '';
}

function refreshInfo() {
  return app()
    .CalendarInfo()
    .then(function (info) {
      markedYears = (info && info.markedYears) || [];
      views.forEach(drawMarksLine);
    }, function () {});
}

// ---- marking a day by hand -----------------------------------------------------------------

function dayState(info) {
  if (info.mark) return MARK_LABELS[info.mark] + ' (правка)';
  if (info.holiday) return 'нерабочий праздничный день';
  if (info.weekend) return info.work ? 'рабочий выходной' : 'выходной';
  return 'рабочий день';
}

function chooseMark(view, iso) {
  var info = (view.days || []).filter(function (d) {
    return d.day === Number(iso.slice(8));
  })[0];
  if (!info) return;
  if (info.known === false && !info.provisional) {
    toast('Нет данных производственного календаря за ' + view.year + ' год: сначала обновите его или загрузите из файла', 'err');
    return;
  }
  var choices = [
    ['holiday', 'Нерабочий день'],
    ['work', 'Рабочий день'],
    ['short', 'Сокращённый день'],
  ].filter(function (c) {
    return c[0] !== info.mark;
  });
  var m = modal(
    '<h3>Правка календаря: ' + esc(fmtDate(iso)) + '</h3>' +
      '<p class="modal-text">Сейчас: ' + esc(dayState(info)) + '. Правка меняет расчёт сроков; ' +
      'обновление календаря заменит её, только если назовёт этот день.</p>' +
      '<div class="mark-choices">' +
      choices
        .map(function (c) {
          return '<button type="button" class="btn sm" data-kind="' + c[0] + '">' + esc(c[1]) + '</button>';
        })
        .join('') +
      (info.mark ? '<button type="button" class="btn sm" data-kind="">Снять правку</button>' : '') +
      '</div>' +
      '<div class="modal-actions"><button type="button" class="btn" data-kind="cancel">Отмена</button></div>'
  );
  m.box.addEventListener('click', function (e) {
    var b = e.target.closest('[data-kind]');
    if (!b) return;
    m.close();
    var kind = b.dataset.kind;
    if (kind === 'cancel') return;
    var what = kind ? 'отметить ' + fmtDate(iso) + ' как ' + MARK_LABELS[kind] : 'снять правку с ' + fmtDate(iso);
    confirm('Точно ' + what + '? Плановые даты сроков будут пересчитаны.', kind ? 'Отметить' : 'Снять').then(function (ok) {
      if (!ok) return;
      app()
        .SetDayMark(iso, kind)
        .then(function () {
          toast(kind ? 'День отмечен: ' + MARK_LABELS[kind] : 'Правка снята', 'ok');
        }, errToast());
    });
  });
}

function resetMarks(view) {
  var year = view.year;
  confirm('Сбросить все правки календаря за ' + year + ' год? Дни вернутся к данным календаря.', 'Сбросить').then(
    function (ok) {
      if (!ok) return;
      app()
        .ClearDayMarks(year)
        .then(function () {
          toast('Правки за ' + year + ' год сброшены', 'ok');
        }, errToast());
    }
  );
}

// ---- export and subscription ---------------------------------------------------------------

function exportIcs() {
  app()
    .ExportTracksIcs()
    .then(function (where) {
      if (!where || takeDownload(where)) return;
      toast('Календарь сохранён: ' + where, 'ok');
    }, errToast());
}

function showSubscription() {
  fetch('/api/calendar-link', { credentials: 'same-origin', cache: 'no-store' })
    .then(function (r) {
      return r.json().then(function (data) {
        if (!r.ok || !data || typeof data.result !== 'string') throw new Error((data && data.error) || 'HTTP ' + r.status);
        return data.result;
      });
    })
    .then(
      function (url) {
        var m = modal(
          '<h3>Подписка на сроки</h3>' +
            '<p class="modal-text">Адрес для программы-календаря на этом компьютере. Он действует, пока ' +
            'открыт этот сеанс браузерного режима, и содержит ключ доступа — не пересылайте его.</p>' +
            '<input class="input" readonly value="' + esc(url) + '">' +
            '<div class="modal-actions"><button type="button" class="btn" data-act="close">Закрыть</button></div>'
        );
        var input = m.box.querySelector('input');
        input.focus();
        input.select();
        m.box.querySelector('[data-act="close"]').addEventListener('click', m.close);
      },
      function (e) {
        toast('Адрес подписки не получен: ' + (e && e.message ? e.message : e), 'err');
      }
    );
}

// ---- a year from a file --------------------------------------------------------------------

function dayList(dates) {
  if (!dates || !dates.length) return 'нет';
  return dates.map(fmtDate).join(', ');
}

function previewHtml(p) {
  return (
    '<h3>Календарь на ' + esc(p.year) + ' год из файла</h3>' +
    '<p class="modal-text">' +
    (p.replaces ? 'Данные за этот год будут заменены.' : 'Этого года в календаре ещё нет.') +
    '</p>' +
    '<div class="cal-preview">' +
    '<div><b>Нерабочие дни (кроме сб и вс):</b> ' + esc(dayList(p.holidays)) + '</div>' +
    '<div><b>Сокращённые дни:</b> ' + esc(dayList(p.shortened)) + '</div>' +
    '<div><b>Рабочие сб и вс:</b> ' + esc(dayList(p.workdays)) + '</div>' +
    '<div><b>Станут нерабочими:</b> ' + esc(dayList(p.nowOff)) + '</div>' +
    '<div><b>Станут рабочими:</b> ' + esc(dayList(p.nowWorked)) + '</div>' +
    (p.marksReplaced && p.marksReplaced.length
      ? '<div><b>Правки, которые заменит файл:</b> ' + esc(p.marksReplaced.join(', ')) + '</div>'
      : '') +
    '</div>' +
    '<div class="modal-actions">' +
    '<button type="button" class="btn" data-act="cancel">Отмена</button>' +
    '<button type="button" class="btn primary" data-act="ok">Загрузить</button>' +
    '</div>'
  );
}

function confirmPreview(preview) {
  return new Promise(function (resolve) {
    var m = modal(previewHtml(preview));
    m.box.addEventListener('click', function (e) {
      var act = e.target.closest('[data-act]');
      if (!act) return;
      m.close();
      resolve(act.dataset.act === 'ok');
    });
  });
}

function loaded(view) {
  toast('Календарь загружен из файла', 'ok');
  return view;
}

// The desktop window asks for the file through its own dialog and the core reads it; a web
// browser gives the page no path, so there the page reads the file and sends its text.
export function importCalendarFile() {
  if (bridgeKind === 'native') {
    return app()
      .PreviewCalendarFile('')
      .then(function (preview) {
        if (!preview) return null;
        return confirmPreview(preview).then(function (ok) {
          return ok ? app().ImportCalendarFile(preview.path).then(loaded) : null;
        });
      })
      .catch(errToast());
  }
  var input = document.createElement('input');
  input.type = 'file';
  input.accept = '.json,.xml,application/json,application/xml,text/xml';
  input.addEventListener('change', function () {
    var file = input.files && input.files[0];
    if (!file) return;
    file
      .text()
      .then(function (text) {
        return app()
          .PreviewCalendarText(text)
          .then(function (preview) {
            return confirmPreview(preview).then(function (ok) {
              return ok ? app().ImportCalendarText(text).then(loaded) : null;
            });
          });
      })
      .catch(errToast());
  });
  input.click();
  return Promise.resolve(null);
}

export function mount(host) {
  if (!host || views.some(function (v) { return v.host === host; })) return;
  var now = monthGrid.parse(todayISO());
  var view = { host: host, year: now.year, month: now.month };
  host.classList.add('calendar-view');
  host.innerHTML =
    '<div class="cal-head">' +
    '<button type="button" class="icon-btn" data-act="prev" title="Предыдущий месяц" aria-label="Предыдущий месяц">‹</button>' +
    '<span class="cal-title"></span>' +
    '<button type="button" class="icon-btn" data-act="next" title="Следующий месяц" aria-label="Следующий месяц">›</button>' +
    '</div>' +
    '<div class="cal-note" hidden></div>' +
    '<div class="cal-body"></div>' +
    '<div class="cal-marks" hidden></div>' +
    '<div class="cal-tools">' +
    '<button type="button" class="mini-btn" data-act="ics">Экспорт в календарь (.ics)</button>' +
    (bridgeKind === 'browser'
      ? '<button type="button" class="mini-btn" data-act="subscribe" title="Адрес, на который подписывается программа-календарь">Подписка…</button>'
      : '') +
    '</div>';
  host.addEventListener('click', function (e) {
    var day = e.target.closest('.cal-day[data-date]');
    if (day) return chooseMark(view, day.dataset.date);
    var act = e.target.closest('[data-act]');
    if (!act) return;
    if (act.dataset.act === 'reset') return resetMarks(view);
    if (act.dataset.act === 'ics') return exportIcs();
    if (act.dataset.act === 'subscribe') return showSubscription();
    var next = monthGrid.shift(view.year, view.month, act.dataset.act === 'prev' ? -1 : 1);
    view.year = next.year;
    view.month = next.month;
    draw(view);
  });
  views.push(view);
  draw(view);
  refreshInfo();
}

on('calendar:changed', function (info) {
  if (info && info.markedYears) markedYears = info.markedYears;
  views.forEach(draw);
});
