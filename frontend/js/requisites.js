// Requisites tab (key "requisites"): the companies' requisites book in Russian and English.
// The shell calls `init` once at start and `render` when the profile changes (main.js has
// the contract).
//
// Which cards are open and which language each card shows are kept by company id for as long
// as the page lives, across redraws and profile switches.
//
// Lines are dragged with pointer events rather than HTML5 drag and drop: the desktop window's
// engine does not deliver the drag-over events reliably, and the pointer works the same in
// every engine. While a line is dragged the core is told so that the panel does not hide when
// the pointer strays outside it.

import { $, app, errToast, esc, on, toast } from './common.js';
import { announce, confirm, modal, prompt } from './ui.js';

var companies = []; // the CompanyWithReq list last drawn
var expanded = new Set(); // ids of open cards
var langs = new Map(); // company id -> "ru" | "en"; no entry shows Russian
var listSeq = 0;
var drag = null; // the line drag under way, see startDrag
var redrawAfterDrag = false; // a redraw came while a line was held

// A press that moves this far becomes a drag; a shorter one is a plain click.
var DRAG_THRESHOLD = 4;

function langOf(companyId) {
  return langs.get(companyId) === 'en' ? 'en' : 'ru';
}

function companyById(id) {
  return companies.find(function (c) {
    return c.id === id;
  });
}

function linesOf(company) {
  return Array.isArray(company.requisites) ? company.requisites : [];
}

function lineById(company, id) {
  return linesOf(company).find(function (r) {
    return r.id === id;
  });
}

function nameIn(line, lang) {
  return lang === 'en' ? line.nameEn : line.nameRu;
}

function valueIn(line, lang) {
  return lang === 'en' ? line.valueEn : line.valueRu;
}

// ---- list ----------------------------------------------------------------------------------

function lineHtml(line, index, count, lang) {
  var name = nameIn(line, lang);
  var tools =
    '<button type="button" class="icon-btn sm" data-act="up" title="Выше" aria-label="Выше"' + (index === 0 ? ' disabled' : '') + '>↑</button>' +
    '<button type="button" class="icon-btn sm" data-act="down" title="Ниже" aria-label="Ниже"' + (index === count - 1 ? ' disabled' : '') + '>↓</button>';
  var text;
  if (line.isSection) {
    text = '<div class="req-section-name">' + (name ? esc(name) : '<i>раздел</i>') + '</div>';
    tools += '<button type="button" class="icon-btn sm" data-act="edit" title="Изменить раздел" aria-label="Изменить раздел">✎</button>';
  } else {
    var value = valueIn(line, lang);
    text =
      '<div class="req-name">' + (name ? esc(name) : '<i>без названия</i>') + '</div>' +
      '<div class="req-value">' + (value ? esc(value) : '—') + '</div>';
    tools +=
      '<button type="button" class="icon-btn sm" data-act="copy" title="Копировать значение" aria-label="Копировать значение">⧉</button>' +
      '<button type="button" class="icon-btn sm" data-act="edit" title="Изменить реквизит" aria-label="Изменить реквизит">✎</button>';
  }
  return (
    '<div class="req-line' + (line.isSection ? ' section' : '') + '" data-id="' + esc(line.id) + '">' +
    '<div class="req-text">' + text + '</div>' +
    '<div class="req-tools">' + tools + '</div>' +
    '</div>'
  );
}

function cardHtml(company) {
  var open = expanded.has(company.id);
  var body = '';
  if (open) {
    var lang = langOf(company.id);
    var lines = linesOf(company);
    body =
      '<div class="company-body">' +
      '<div class="seg lang-switch">' +
      '<button type="button" class="seg-btn' + (lang === 'ru' ? ' active' : '') + '" data-act="lang" data-lang="ru">Русский</button>' +
      '<button type="button" class="seg-btn' + (lang === 'en' ? ' active' : '') + '" data-act="lang" data-lang="en">English</button>' +
      '</div>' +
      (lines.length
        ? '<div class="req-list">' +
          lines
            .map(function (line, i) {
              return lineHtml(line, i, lines.length, lang);
            })
            .join('') +
          '</div>'
        : '<div class="empty">нет реквизитов</div>') +
      '<div class="company-actions">' +
      '<button type="button" class="mini-btn" data-act="add-line">+ Реквизит</button>' +
      '<button type="button" class="mini-btn" data-act="add-section">+ Раздел</button>' +
      '</div></div>';
  }
  return (
    '<div class="card company-card' + (open ? ' open' : '') + '" data-id="' + esc(company.id) + '">' +
    '<div class="company-head" data-act="toggle">' +
    '<span class="company-arrow">' + (open ? '▾' : '▸') + '</span>' +
    '<span class="company-name" role="button" tabindex="0" aria-expanded="' + (open ? 'true' : 'false') + '">' + esc(company.name) + '</span>' +
    '<span class="company-tools">' +
    '<button type="button" class="icon-btn sm" data-act="rename" title="Переименовать" aria-label="Переименовать">✎</button>' +
    '<button type="button" class="icon-btn sm" data-act="delete" title="Удалить компанию" aria-label="Удалить компанию">🗑</button>' +
    '</span></div>' +
    body +
    '</div>'
  );
}

function draw() {
  $('companyList').innerHTML = companies.length
    ? companies.map(cardHtml).join('')
    : '<div class="empty">Компаний пока нет — нажмите «+ Компания».</div>';
}

// Reads the book again; a failure keeps what is shown. A line being dragged is not pulled
// from under the pointer: the redraw waits for the end of the drag.
function load() {
  if (drag && drag.started) {
    redrawAfterDrag = true;
    return Promise.resolve();
  }
  var seq = ++listSeq;
  return app()
    .ListCompanies()
    .then(function (list) {
      if (seq !== listSeq) return; // a later read is on its way
      if (drag && drag.started) {
        redrawAfterDrag = true;
        return;
      }
      companies = Array.isArray(list) ? list : [];
      draw();
    }, errToast('Реквизиты: '));
}

// ---- cards and lines -----------------------------------------------------------------------

function onListClick(e) {
  var card = e.target.closest('.company-card');
  if (!card) return;
  var company = companyById(Number(card.dataset.id));
  if (!company) return;
  var act = e.target.closest('[data-act]');
  if (!act || act.disabled) return;
  var lineEl = act.closest('.req-line');
  var line = lineEl ? lineById(company, Number(lineEl.dataset.id)) : null;

  switch (act.dataset.act) {
    case 'toggle':
      if (expanded.has(company.id)) expanded.delete(company.id);
      else expanded.add(company.id);
      draw();
      break;
    case 'rename':
      prompt('Название компании', company.name).then(function (name) {
        name = (name || '').trim();
        if (!name || name === company.name) return;
        app().RenameCompany(company.id, name).catch(errToast());
      });
      break;
    case 'delete':
      confirm('Удалить компанию «' + company.name + '» со всеми реквизитами?').then(function (yes) {
        if (!yes) return;
        expanded.delete(company.id);
        app().DeleteCompany(company.id).catch(errToast());
      });
      break;
    case 'lang':
      langs.set(company.id, act.dataset.lang === 'en' ? 'en' : 'ru');
      draw();
      break;
    case 'add-line':
      app().AddRequisite(company.id).catch(errToast());
      break;
    case 'add-section':
      app().AddSection(company.id).catch(errToast());
      break;
    case 'up':
    case 'down':
      if (!line) return;
      app()
        .MoveRequisite(line.id, act.dataset.act === 'up' ? -1 : 1)
        .catch(errToast());
      break;
    case 'copy': {
      if (!line) return;
      var value = valueIn(line, langOf(company.id));
      if (!value) {
        toast('Значение пустое', 'err');
        return;
      }
      app()
        .CopyToClipboard(value)
        .then(function () {
          toast('Скопировано', 'ok');
        }, errToast());
      break;
    }
    case 'edit':
      if (line) openLineEditor(line);
      break;
  }
}

// The line editor; `draft` brings back what was typed when a refused deletion reopens it.
function openLineEditor(line, draft) {
  var values = draft || line;
  var section = !!line.isSection;
  var m = modal(
    '<h3>' + (section ? 'Раздел' : 'Реквизит') + '</h3>' +
      '<div class="row req-edit-pair">' +
      '<div class="field"><label class="field-label">Название (рус)</label>' +
      '<input type="text" class="input" data-f="nameRu" value="' + esc(values.nameRu) + '"></div>' +
      '<div class="field"><label class="field-label">Название (англ)</label>' +
      '<input type="text" class="input" data-f="nameEn" value="' + esc(values.nameEn) + '"></div>' +
      '</div>' +
      (section
        ? ''
        : '<div class="field"><label class="field-label">Значение (рус)</label>' +
          '<textarea class="input" data-f="valueRu" rows="2"></textarea></div>' +
          '<div class="field"><label class="field-label">Значение (англ)</label>' +
          '<textarea class="input" data-f="valueEn" rows="2"></textarea></div>') +
      '<div class="modal-actions req-edit-actions">' +
      '<button type="button" class="btn danger" data-act="delete">Удалить</button>' +
      '<button type="button" class="btn" data-act="cancel">Отмена</button>' +
      '<button type="button" class="btn primary" data-act="save">Сохранить</button>' +
      '</div>'
  );
  var box = m.box;
  function field(name) {
    return box.querySelector('[data-f="' + name + '"]');
  }
  if (!section) {
    field('valueRu').value = values.valueRu || '';
    field('valueEn').value = values.valueEn || '';
  }
  function typed() {
    return {
      nameRu: field('nameRu').value,
      nameEn: field('nameEn').value,
      valueRu: section ? '' : field('valueRu').value,
      valueEn: section ? '' : field('valueEn').value,
    };
  }
  var saving = false;
  box.addEventListener('click', function (e) {
    var act = e.target.closest('[data-act]');
    if (!act) return;
    switch (act.dataset.act) {
      case 'cancel':
        m.close();
        break;
      case 'delete': {
        var kept = typed();
        // The confirmation takes the modal's place; answering "Отмена" brings the editor back.
        confirm(section ? 'Удалить раздел?' : 'Удалить этот реквизит?').then(function (yes) {
          if (!yes) {
            openLineEditor(line, kept);
            return;
          }
          app().DeleteRequisite(line.id).catch(errToast());
        });
        break;
      }
      case 'save': {
        if (saving) return;
        saving = true;
        var t = typed();
        app()
          .SaveRequisite({
            id: line.id,
            companyId: line.companyId,
            nameRu: t.nameRu,
            nameEn: t.nameEn,
            valueRu: t.valueRu,
            valueEn: t.valueEn,
            sortOrder: line.sortOrder,
            isSection: section,
          })
          .then(m.close, errToast())
          .finally(function () {
            saving = false;
          });
        break;
      }
    }
  });
  field('nameRu').focus();
}

// Alt+↑ and Alt+↓ on a line move it, as its buttons and the mouse's drag do.
function onLineKey(e) {
  if (!e.altKey || (e.key !== 'ArrowUp' && e.key !== 'ArrowDown')) return;
  var lineEl = e.target.closest && e.target.closest('.req-line');
  if (!lineEl) return;
  e.preventDefault();
  var button = lineEl.querySelector(e.key === 'ArrowUp' ? '[data-act="up"]' : '[data-act="down"]');
  if (!button || button.disabled) return;
  button.click();
  announce(e.key === 'ArrowUp' ? 'Строка перемещена выше' : 'Строка перемещена ниже');
}

// ---- dragging lines within a card ----------------------------------------------------------

function onPointerDown(e) {
  if (drag || e.button !== 0 || !e.isPrimary) return;
  var lineEl = e.target.closest('.req-line');
  if (!lineEl || e.target.closest('button')) return;
  var list = lineEl.parentNode;
  drag = {
    line: lineEl,
    list: list,
    pointerId: e.pointerId,
    startX: e.clientX,
    startY: e.clientY,
    grabY: e.clientY - lineEl.getBoundingClientRect().top,
    started: false,
    ghost: null,
  };
  document.addEventListener('pointermove', onPointerMove, true);
  document.addEventListener('pointerup', onPointerEnd, true);
  document.addEventListener('pointercancel', onPointerEnd, true);
  window.addEventListener('blur', onPointerEnd);
}

function startDrag() {
  drag.started = true;
  var rect = drag.line.getBoundingClientRect();
  // A copy follows the pointer; the line itself stays in the list as the placeholder that
  // shows where it will land.
  var ghost = drag.line.cloneNode(true);
  ghost.classList.add('req-ghost');
  ghost.style.width = rect.width + 'px';
  ghost.style.left = rect.left + 'px';
  ghost.style.top = rect.top + 'px';
  document.body.appendChild(ghost);
  drag.ghost = ghost;
  drag.line.classList.add('dragging');
  document.body.classList.add('req-dragging');
  app().SetDragging(true).catch(errToast());
}

function onPointerMove(e) {
  if (!drag || e.pointerId !== drag.pointerId) return;
  if (!drag.started) {
    if (Math.abs(e.clientX - drag.startX) < DRAG_THRESHOLD && Math.abs(e.clientY - drag.startY) < DRAG_THRESHOLD) return;
    startDrag();
  }
  e.preventDefault();
  drag.ghost.style.top = e.clientY - drag.grabY + 'px';
  // Just before the first other line whose middle lies below the pointer; else last.
  var before = null;
  var others = drag.list.querySelectorAll('.req-line');
  for (var i = 0; i < others.length; i++) {
    var other = others[i];
    if (other === drag.line) continue;
    var r = other.getBoundingClientRect();
    if (r.top + r.height / 2 > e.clientY) {
      before = other;
      break;
    }
  }
  if (before) {
    if (drag.line.nextSibling !== before) drag.list.insertBefore(drag.line, before);
  } else if (drag.list.lastElementChild !== drag.line) {
    drag.list.appendChild(drag.line);
  }
}

function onPointerEnd(e) {
  if (!drag) return;
  if (e && e.pointerId !== undefined && e.pointerId !== drag.pointerId) return;
  document.removeEventListener('pointermove', onPointerMove, true);
  document.removeEventListener('pointerup', onPointerEnd, true);
  document.removeEventListener('pointercancel', onPointerEnd, true);
  window.removeEventListener('blur', onPointerEnd);
  var ended = drag;
  drag = null;
  if (!ended.started) return; // a plain click
  ended.ghost.remove();
  ended.line.classList.remove('dragging');
  document.body.classList.remove('req-dragging');
  app().SetDragging(false).catch(errToast());
  // The page already shows the new order: it is stored without a redraw.
  var ids = Array.prototype.map.call(ended.list.querySelectorAll('.req-line'), function (el) {
    return Number(el.dataset.id);
  });
  var missed = redrawAfterDrag;
  redrawAfterDrag = false;
  return app().ReorderRequisites(ids).then(
    function () {
      if (missed) return load();
    },
    function (err) {
      errToast()(err);
      return load(); // show the order that is stored
    }
  );
}

// ---- module --------------------------------------------------------------------------------

export function render() {
  return load();
}

export function init() {
  $('btnNewCompany').addEventListener('click', function () {
    prompt('Новая компания', '').then(function (name) {
      name = (name || '').trim();
      if (!name) return;
      app().AddCompany(name).catch(errToast());
    });
  });
  var list = $('companyList');
  list.addEventListener('click', onListClick);
  list.addEventListener('keydown', onLineKey);
  list.addEventListener('pointerdown', onPointerDown);
  on('requisites:changed', load);
  return load();
}
