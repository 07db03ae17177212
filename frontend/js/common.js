// What every page module needs, in one place: the core's operations and events, the element
// lookup, escaping, dates and plurals, and the toasts. No other module declares its own.
//
// Every failed call shows the core's text in an error toast (a BridgeError prints as that
// text, so a list's prefix is simply put in front of it: errToast('Профили: ')).

export { app, on, off } from './bridge.js';

export function $(id) {
  return document.getElementById(id);
}

// ---- text ----------------------------------------------------------------------------------

// The value as markup-safe text; the ampersand goes first so that the others stay single.
export function esc(value) {
  if (value === undefined || value === null) return '';
  return String(value)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');
}

// YYYY-MM-DD as DD.MM.YYYY; "—" for no date.
export function fmtDate(iso) {
  if (iso === undefined || iso === null || iso === '') return '—';
  var m = /^(\d{4})-(\d{2})-(\d{2})/.exec(String(iso));
  return m ? m[3] + '.' + m[2] + '.' + m[1] : String(iso);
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
