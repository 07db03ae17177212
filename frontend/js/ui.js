// The widgets every page module shares: the modal box and its confirmation and prompt, the
// context menu and the "?" help tooltip.
//
// Each widget installs the document-wide listeners it needs once, here, and finds its current
// element through module state; nothing a page renders again adds a listener that stays.

import { esc } from './common.js';

// The "?" badge whose text shows as a tooltip on hover, on a click and while it has the focus;
// a screen reader reads the text as the badge's name.
export function help(tip) {
  return '<span class="help" role="button" tabindex="0" aria-label="Подсказка: ' + esc(tip) + '" data-tip="' + esc(tip) + '">?</span>';
}

// ---- modal box -----------------------------------------------------------------------------
//
// A modal box is a dialog for a screen reader (named by its heading), keeps the keyboard inside
// itself while open (Tab and Shift+Tab go round its controls), closes on Escape through its own
// cancel or close button, and gives the focus back to the control that opened it.

var FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]):not([type="hidden"]), select:not([disabled]), ' +
  'textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';
var CANCEL = '[data-act="cancel"], [data-act="close"], [data-kind="cancel"]';
var modalSeq = 0;
var opener = null; // the element focused before the open box, to be focused again after it

function overlay() {
  return document.getElementById('overlay');
}

function closeModal() {
  var o = overlay();
  if (!o) return;
  o.hidden = true;
  o.textContent = '';
  var back = opener;
  opener = null;
  if (back && back.isConnected && typeof back.focus === 'function') back.focus();
}

function focusables(box) {
  return Array.prototype.filter.call(box.querySelectorAll(FOCUSABLE), function (el) {
    return el.offsetParent !== null || el === document.activeElement;
  });
}

function onOverlayKey(e) {
  var o = overlay();
  var box = o && !o.hidden ? o.querySelector('.modal') : null;
  if (!box) return;
  if (e.key === 'Escape') {
    var cancel = box.querySelector(CANCEL);
    if (!cancel) return;
    e.preventDefault();
    e.stopPropagation();
    cancel.click();
    return;
  }
  if (e.key !== 'Tab') return;
  var items = focusables(box);
  if (!items.length) {
    e.preventDefault();
    return;
  }
  var first = items[0];
  var last = items[items.length - 1];
  var inside = box.contains(document.activeElement);
  if (e.shiftKey && (document.activeElement === first || !inside)) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && (document.activeElement === last || !inside)) {
    e.preventDefault();
    first.focus();
  }
}

// An open menu's keys come first: Escape in a menu over a box closes the menu only.
document.addEventListener('keydown', onMenuKey, true);
document.addEventListener('keydown', onOverlayKey, true);

export function modal(html) {
  var o = overlay();
  var box = document.createElement('div');
  box.className = 'modal';
  box.setAttribute('role', 'dialog');
  box.setAttribute('aria-modal', 'true');
  box.innerHTML = html;
  var heading = box.querySelector('h3');
  if (heading) {
    heading.id = heading.id || 'modalTitle' + ++modalSeq;
    box.setAttribute('aria-labelledby', heading.id);
  }
  // A box that replaces another keeps the first opener: closing returns to where the user was.
  if (o.hidden || !opener) opener = document.activeElement;
  o.textContent = '';
  o.appendChild(box);
  o.hidden = false;
  // Until the caller focuses a control of its own, the box itself holds the focus.
  box.tabIndex = -1;
  box.focus();
  return {
    box: box,
    close: function () {
      // Only the box this call opened: a later box that replaced it stays.
      if (box.parentNode === o) closeModal();
    },
  };
}

// A yes/no question with its title and body (markup, escaped by the caller); resolves true when
// confirmed. The confirming button has the focus, or with `focusCancel` the safe one.
export function ask(title, body, okLabel, focusCancel) {
  return new Promise(function (resolve) {
    var m = modal(
      '<h3>' + esc(title) + '</h3>' +
        body +
        '<div class="modal-actions">' +
        '<button type="button" class="btn" data-act="cancel">Отмена</button>' +
        '<button type="button" class="btn danger" data-act="ok">' + esc(okLabel) + '</button>' +
        '</div>'
    );
    m.box.addEventListener('click', function (e) {
      var act = e.target.closest('[data-act]');
      if (!act) return;
      m.close();
      resolve(act.dataset.act === 'ok');
    });
    var focused = m.box.querySelector(focusCancel ? '[data-act="cancel"]' : '[data-act="ok"]');
    if (focused) focused.focus();
  });
}

// The confirmation of a destructive action (deleting, stopping, resetting): «Отмена» has the
// focus, so that a stray Enter destroys nothing.
export function confirm(text, okLabel) {
  return ask('Подтверждение', '<p class="modal-text">' + esc(text) + '</p>', okLabel || 'Удалить', true);
}

export function prompt(title, value) {
  return new Promise(function (resolve) {
    var m = modal(
      '<h3>' + esc(title) + '</h3>' +
        '<input type="text" class="input" autocomplete="off" spellcheck="false">' +
        '<div class="modal-actions">' +
        '<button type="button" class="btn" data-act="cancel">Отмена</button>' +
        '<button type="button" class="btn primary" data-act="ok">ОК</button>' +
        '</div>'
    );
    var field = m.box.querySelector('input');
    field.setAttribute('aria-labelledby', m.box.getAttribute('aria-labelledby'));
    field.value = value === undefined || value === null ? '' : String(value);
    function finish(answer) {
      m.close();
      resolve(answer);
    }
    m.box.addEventListener('click', function (e) {
      var act = e.target.closest('[data-act]');
      if (act) finish(act.dataset.act === 'ok' ? field.value : undefined);
    });
    field.addEventListener('keydown', function (e) {
      if (e.key === 'Enter') {
        e.preventDefault();
        finish(field.value);
      } else if (e.key === 'Escape') {
        e.preventDefault();
        finish(undefined);
      }
    });
    field.focus();
    field.select();
  });
}

// ---- context menu ----------------------------------------------------------------------------
//
// A menu for a screen reader too: opened from the keyboard (the menu key or Shift+F10) it takes
// the focus, the arrows walk its items, Enter or Space chooses one, and Escape or Tab closes it
// and gives the focus back to where it was.

var openMenu = null;
var menuOpener = null; // the element focused when the menu opened
var keyboardOpen = false; // the menu being opened was asked for from the keyboard
var menuKeyAt = 0; // when the menu key was last pressed

export function closeCtxMenu() {
  if (!openMenu) return;
  var hadFocus = openMenu.contains(document.activeElement);
  openMenu.remove();
  openMenu = null;
  var back = menuOpener;
  menuOpener = null;
  if (hadFocus && back && back.isConnected && typeof back.focus === 'function') back.focus();
}

function menuItems() {
  return openMenu ? Array.prototype.slice.call(openMenu.querySelectorAll('.ctx-item[data-index]')) : [];
}

function onMenuKey(e) {
  if (!openMenu) return;
  var items = menuItems();
  var at = items.indexOf(document.activeElement);
  var next = -1;
  if (e.key === 'ArrowDown') next = at < 0 ? 0 : (at + 1) % items.length;
  else if (e.key === 'ArrowUp') next = at < 0 ? items.length - 1 : (at - 1 + items.length) % items.length;
  else if (e.key === 'Home') next = at < 0 ? -1 : 0;
  else if (e.key === 'End') next = at < 0 ? -1 : items.length - 1;
  if (next >= 0 && items.length) {
    e.preventDefault();
    e.stopImmediatePropagation();
    items[next].focus();
  } else if ((e.key === 'Enter' || e.key === ' ') && at >= 0) {
    e.preventDefault();
    e.stopImmediatePropagation();
    items[at].click();
  } else if (e.key === 'Escape' || e.key === 'Tab') {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopImmediatePropagation();
    }
    closeCtxMenu();
  }
}

// The menu key and Shift+F10 open the menu of the focused element, as a right click on it would.
document.addEventListener('keydown', function (e) {
  if (e.defaultPrevented || !(e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey))) return;
  var target = document.activeElement && document.activeElement !== document.body ? document.activeElement : null;
  if (!target) return;
  e.preventDefault();
  menuKeyAt = Date.now();
  var r = target.getBoundingClientRect();
  keyboardOpen = true;
  try {
    target.dispatchEvent(
      new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.left + 8, clientY: r.bottom - 4 })
    );
  } finally {
    keyboardOpen = false;
  }
});

// An engine may still send its own menu event for the key after the page has handled it.
document.addEventListener(
  'contextmenu',
  function (e) {
    if (e.isTrusted && Date.now() - menuKeyAt < 1000) {
      e.preventDefault();
      e.stopImmediatePropagation();
    }
  },
  true
);

// The menu at (x, y); with `opener` (or when asked for from the keyboard) it takes the focus,
// which returns to the opener when it closes.
export function ctxMenu(items, x, y, opener) {
  closeCtxMenu();
  var menu = document.createElement('div');
  menu.className = 'ctx-menu';
  menu.setAttribute('role', 'menu');
  var actions = [];
  (items || []).forEach(function (item) {
    if (item === '-' || (item && item.label === '-')) {
      var sep = document.createElement('div');
      sep.className = 'ctx-sep';
      sep.setAttribute('role', 'separator');
      menu.appendChild(sep);
      return;
    }
    var row = document.createElement('div');
    row.className = 'ctx-item' + (item.danger ? ' danger' : '') + (item.disabled ? ' disabled' : '');
    row.textContent = item.label;
    row.setAttribute('role', 'menuitem');
    row.tabIndex = -1;
    if (item.disabled) row.setAttribute('aria-disabled', 'true');
    if (!item.disabled) {
      row.dataset.index = String(actions.length);
      actions.push(item.action);
    }
    menu.appendChild(row);
  });
  // A press inside the menu must not take the focus (and the selection) from a text field.
  menu.addEventListener('mousedown', function (e) {
    e.preventDefault();
  });
  menu.addEventListener('click', function (e) {
    var row = e.target.closest('.ctx-item[data-index]');
    if (!row) return;
    var action = actions[Number(row.dataset.index)];
    closeCtxMenu();
    if (typeof action === 'function') action();
  });
  menu.style.left = '0px';
  menu.style.top = '0px';
  document.body.appendChild(menu);
  openMenu = menu;
  var w = menu.offsetWidth;
  var h = menu.offsetHeight;
  var left = Math.max(8, Math.min(x, window.innerWidth - 8 - w));
  var top = Math.max(8, Math.min(y, window.innerHeight - 8 - h));
  menu.style.left = left + 'px';
  menu.style.top = top + 'px';
  menuOpener = opener || document.activeElement;
  if (opener || keyboardOpen) {
    var first = menuItems()[0];
    if (first) first.focus();
  }
  return menu;
}

document.addEventListener(
  'mousedown',
  function (e) {
    if (openMenu && !openMenu.contains(e.target)) closeCtxMenu();
  },
  true
);
window.addEventListener('blur', closeCtxMenu);
window.addEventListener('resize', closeCtxMenu);

// ---- help tooltip ----------------------------------------------------------------------------

var tip = null; // {el, badge}

function hideTip() {
  if (tip) tip.el.remove();
  tip = null;
}

function showTip(badge) {
  hideTip();
  var el = document.createElement('div');
  el.className = 'help-tip';
  el.textContent = badge.getAttribute('data-tip') || '';
  document.body.appendChild(el);
  var r = badge.getBoundingClientRect();
  var w = el.offsetWidth;
  var h = el.offsetHeight;
  var left = r.left + r.width / 2 - w / 2;
  left = Math.max(6, Math.min(left, window.innerWidth - 6 - w));
  var top = r.bottom + 6;
  if (top + h > window.innerHeight - 6) top = r.top - 6 - h;
  el.style.left = left + 'px';
  el.style.top = top + 'px';
  tip = { el: el, badge: badge };
}

document.addEventListener('mouseover', function (e) {
  var badge = e.target.closest && e.target.closest('.help');
  if (badge && (!tip || tip.badge !== badge)) showTip(badge);
});
document.addEventListener('mouseout', function (e) {
  var badge = e.target.closest && e.target.closest('.help');
  if (!badge || !tip || tip.badge !== badge) return;
  if (e.relatedTarget && badge.contains(e.relatedTarget)) return;
  hideTip();
});
// Capture phase: the click toggles the tip and reaches nothing below the badge (a label,
// a card that opens).
document.addEventListener(
  'click',
  function (e) {
    var badge = e.target.closest && e.target.closest('.help');
    if (!badge) return;
    e.preventDefault();
    e.stopPropagation();
    if (tip && tip.badge === badge) hideTip();
    else showTip(badge);
  },
  true
);
window.addEventListener('scroll', hideTip, true);
// A press of the mouse leaves the focus where it was: its click toggles the tip by itself.
document.addEventListener('mousedown', function (e) {
  if (e.target.closest && e.target.closest('.help')) e.preventDefault();
});
document.addEventListener('focusin', function (e) {
  var badge = e.target.closest && e.target.closest('.help');
  if (badge) showTip(badge);
});
document.addEventListener('focusout', function (e) {
  if (tip && tip.badge === e.target) hideTip();
});

// ---- clickable rows --------------------------------------------------------------------------

// A row or heading that opens or folds on a click (role="button", not a <button>) does so on
// Enter and Space too.
document.addEventListener('keydown', function (e) {
  if (e.defaultPrevented || (e.key !== 'Enter' && e.key !== ' ')) return;
  var el = e.target;
  if (!el || el.tagName === 'BUTTON' || !el.getAttribute || el.getAttribute('role') !== 'button') return;
  e.preventDefault();
  el.click();
});

// ---- names of form controls -----------------------------------------------------------------
//
// The editors draw their rows as a caption beside or above the controls, without a <label> tied
// to each control; a screen reader would announce a bare "поле ввода". Every control of a row
// that has no name of its own is named after the row's caption, whenever a view is drawn.

var CONTROL = 'input:not([type="hidden"]), select, textarea';

function captionOf(row) {
  var caption = row.querySelector(':scope > .field-label, :scope > .row-label');
  if (!caption) return '';
  var copy = caption.cloneNode(true);
  copy.querySelectorAll('.help, .row-sub').forEach(function (el) {
    el.remove();
  });
  return copy.textContent.replace(/\s+/g, ' ').trim();
}

function hasName(el) {
  if (el.hasAttribute('aria-label') || el.hasAttribute('aria-labelledby')) return true;
  if (el.id && document.querySelector('label[for="' + el.id + '"]')) return true;
  var wrap = el.closest('label');
  return !!(wrap && wrap.textContent.trim());
}

export function nameControls(root) {
  root.querySelectorAll('.field').forEach(function (row) {
    var caption = captionOf(row);
    if (!caption) return;
    row.querySelectorAll(CONTROL).forEach(function (el) {
      if (el.closest('.field') === row && !hasName(el)) el.setAttribute('aria-label', caption);
    });
  });
}

// ---- focus across redraws ------------------------------------------------------------------
//
// The lists are drawn again from the core's answer after each change; the control that had the
// focus is then gone, and the keyboard would start again from the top of the page. The same
// control in the new drawing (found by its row and its action) takes the focus instead.

var lastFocus = null; // {el, selector}

function rowKey(el) {
  var row = el.parentElement && el.parentElement.closest('[data-id], [data-index], [data-step]');
  if (!row) return '';
  var attr = row.hasAttribute('data-id') ? 'data-id' : row.hasAttribute('data-index') ? 'data-index' : 'data-step';
  return (row.classList[0] ? '.' + CSS.escape(row.classList[0]) : '') + '[' + attr + '="' + CSS.escape(row.getAttribute(attr)) + '"] ';
}

function focusSelector(el) {
  if (!el || el === document.body || !el.tagName) return '';
  if (el.id) return '#' + CSS.escape(el.id);
  var own = el.tagName.toLowerCase() + (el.classList[0] ? '.' + CSS.escape(el.classList[0]) : '');
  ['act', 'value', 'lang', 'f', 'tab', 'date'].forEach(function (k) {
    if (el.dataset[k] !== undefined) own += '[data-' + k + '="' + CSS.escape(el.dataset[k]) + '"]';
  });
  var holder = el.parentElement && el.parentElement.closest('[id]');
  return (holder ? '#' + CSS.escape(holder.id) + ' ' : '') + rowKey(el) + own;
}

document.addEventListener('focusin', function (e) {
  lastFocus = { el: e.target, selector: focusSelector(e.target) };
});

function restoreFocus() {
  if (!lastFocus || lastFocus.el.isConnected || !lastFocus.selector) return;
  var active = document.activeElement;
  if (active && active !== document.body) return;
  var el = document.querySelector(lastFocus.selector);
  if (!el || el.offsetParent === null) return;
  if (el.disabled) {
    var row = el.closest('[data-id], [data-index], [data-step]');
    el = row ? row.querySelector(FOCUSABLE) : null;
  }
  if (el) el.focus();
}

new MutationObserver(function () {
  nameControls(document.body);
  restoreFocus();
}).observe(document.body, { childList: true, subtree: true });

// ---- announcements ---------------------------------------------------------------------------

// Says the text to a screen reader without moving the focus (a polite live region).
export function announce(text) {
  var region = document.getElementById('srStatus');
  if (!region) {
    region = document.createElement('div');
    region.id = 'srStatus';
    region.className = 'sr-only';
    region.setAttribute('role', 'status');
    region.setAttribute('aria-live', 'polite');
    document.body.appendChild(region);
  }
  region.textContent = '';
  setTimeout(function () {
    region.textContent = text;
  }, 30);
}

// ---- overlay and Escape ----------------------------------------------------------------------

document.addEventListener('mousedown', function (e) {
  var o = overlay();
  // A press on the dimmed area outside the box; an open confirmation or prompt stays
  // unanswered, so its action does not happen.
  if (o && !o.hidden && e.target === o) closeModal();
});

export { closeModal, hideTip as hideHelpTip };
