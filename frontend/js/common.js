// What every page module needs, in one place: the core's operations and events, the element
// lookup, escaping, dates and plurals, and the toasts. No other module declares its own.
//
// Every failed call shows the core's text in an error toast (a BridgeError prints as that
// text, so a list's prefix is simply put in front of it: errToast('Профили: ')).

import { bridgeKind } from './bridge.js';

export { app, on, off } from './bridge.js';

export function $(id) {
  return document.getElementById(id);
}

// ---- text ----------------------------------------------------------------------------------

const MARKUP_ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// The value as markup-safe text, in one pass; most texts have none of the characters and are
// returned as they are (the page escapes hundreds of texts as it draws).
export function esc(value) {
  if (value === undefined || value === null) return '';
  const text = String(value);
  return /[&<>"']/.test(text) ? text.replace(/[&<>"']/g, (c) => MARKUP_ENTITIES[c]) : text;
}

// ---- times of day ----------------------------------------------------------------------------

// A time of day is typed as text: <input type="time"> draws the engine's locale (an English
// system shows "01:00 PM", cut short in the narrow panel) whatever the page's lang says.
export function timeFieldHtml(value, attrs) {
  return '<input type="text" class="input time" inputmode="numeric" maxlength="5" placeholder="ЧЧ:ММ"' +
    ' spellcheck="false" autocomplete="off" value="' + esc(value) + '"' + (attrs ? ' ' + attrs : '') + '>';
}

// "9:05", "09:05", "0905", "9.05" as "09:05"; null for anything that is not a time of day.
export function parseTime(text) {
  var m = /^\s*(\d{1,2})[:.]?(\d{2})\s*$/.exec(String(text === undefined || text === null ? '' : text));
  if (!m) return null;
  var h = Number(m[1]), min = Number(m[2]);
  if (h > 23 || min > 59) return null;
  return (h < 10 ? '0' : '') + h + ':' + m[2];
}

// The settled value of a time field: a typed time tidied, an empty field `empty`, anything
// else the time it held before (`previous`). The field shows what is kept.
export function settleTime(el, previous, empty) {
  var typed = String(el.value).trim();
  var value = typed ? parseTime(typed) || previous || empty : empty;
  el.value = value;
  return value;
}

// ---- dates -----------------------------------------------------------------------------------

// A date is typed as text DD.MM.YYYY for the same reason: <input type="date"> shows an English
// system's MM/DD/YYYY.
export function dateFieldHtml(iso, attrs) {
  return '<input type="text" class="input date" inputmode="numeric" maxlength="10" placeholder="ДД.ММ.ГГГГ"' +
    ' spellcheck="false" autocomplete="off" value="' + esc(iso ? fmtDate(iso) : '') + '"' + (attrs ? ' ' + attrs : '') + '>';
}

// "5.2.2026", "05.02.2026", "05/02/2026" as "2026-02-05"; '' for an empty text; null for
// anything that is not a date of the calendar.
export function parseShownDate(text) {
  var typed = String(text === undefined || text === null ? '' : text).trim();
  if (!typed) return '';
  var m = /^(\d{1,2})[./-](\d{1,2})[./-](\d{4})$/.exec(typed);
  if (!m) return null;
  var d = Number(m[1]), mo = Number(m[2]), y = Number(m[3]);
  var date = new Date(Date.UTC(y, mo - 1, d));
  if (y < 1 || date.getUTCFullYear() !== y || date.getUTCMonth() !== mo - 1 || date.getUTCDate() !== d) return null;
  return m[3] + '-' + pad2(mo) + '-' + pad2(d);
}

// YYYY-MM-DD as DD.MM.YYYY; "—" for no date.
export function fmtDate(iso) {
  if (iso === undefined || iso === null || iso === '') return '—';
  var m = /^(\d{4})-(\d{2})-(\d{2})/.exec(String(iso));
  return m ? m[3] + '.' + m[2] + '.' + m[1] : String(iso);
}

// "YYYY-MM-DD HH:MM[:SS]" as "DD.MM.YYYY HH:MM".
export function fmtStamp(stamp) {
  var text = String(stamp === undefined || stamp === null ? '' : stamp);
  return text ? fmtDate(text.slice(0, 10)) + text.slice(10, 16) : '—';
}

function pad2(n) {
  return (n < 10 ? '0' : '') + n;
}

export function todayISO() {
  var d = new Date();
  return d.getFullYear() + '-' + pad2(d.getMonth() + 1) + '-' + pad2(d.getDate());
}

export function plural(n, one, few, many) {
  var a = Math.abs(n) % 100;
  var b = a % 10;
  if (a >= 11 && a <= 19) return many;
  if (b >= 2 && b <= 4) return few;
  if (b === 1) return one;
  return many;
}

export function daysPhrase(days) {
  var n = days < 0 ? -days : days;
  return (days < 0 ? 'просрочено ' : 'осталось ') + n + ' ' + plural(n, 'день', 'дня', 'дней');
}

// ---- files the core saved ----------------------------------------------------------------------

// In browser mode there is no save dialog: an export answers with the address of a one-time
// download instead of the path it wrote, and that address is fetched as a file here. Whether
// `where` was such an address.
export function takeDownload(where) {
  if (bridgeKind !== 'browser' || typeof where !== 'string' || where.indexOf('/download/') !== 0) return false;
  var a = document.createElement('a');
  a.href = where;
  a.download = '';
  document.body.appendChild(a);
  a.click();
  a.remove();
  return true;
}

// ---- toasts --------------------------------------------------------------------------------

// kind: "ok", "err" or nothing.
export function toast(message, kind) {
  var stack = document.getElementById('toasts');
  if (!stack) return;
  var el = document.createElement('div');
  el.className = 'toast' + (kind === 'ok' || kind === 'err' ? ' ' + kind : '');
  el.textContent = message === undefined || message === null ? '' : String(message);
  stack.appendChild(el);
  setTimeout(function () {
    el.remove();
  }, 4200);
}

// A rejection handler that shows the error, after the prefix, in an error toast.
export function errToast(prefix) {
  return function (e) {
    toast((prefix || '') + e, 'err');
  };
}
