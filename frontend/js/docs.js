// Documents tab (key "docs"): the officer's outgoing requests for documents, each with an
// optional checklist of what is expected, open ones at the top and answered ones in a folding
// section "Получено". The shell calls `init` once at start and `render` when the profile
// changes (main.js has the contract).
//
// Which rows are open is kept by id across every redraw, profile switches included; the
// received section starts folded with every page load. Ticking a checklist item saves the
// whole list at once and restyles only that line: a redraw would close nothing, but it would
// throw away the focus and scroll of a user ticking items one after another.

import { $, app, dateFieldHtml, errToast, esc, fmtDate, on, parseShownDate, toast, todayISO } from './common.js';
import { confirm, help, modal } from './ui.js';

var docs = []; // the Doc list last drawn, newest request first
var expanded = new Set(); // ids of open rows
var receivedCollapsed = true;
var listSeq = 0;
var checklistSaves = Promise.resolve(); // checklist writes go out one after another

function docById(id) {
  return docs.find(function (d) {
    return d.id === id;
  });
}

function checklistOf(doc) {
  return Array.isArray(doc.checklist) ? doc.checklist : [];
}

function doneCount(list) {
  return list.filter(function (item) {
    return item.done;
  }).length;
}

function dateLine(doc) {
  var line = doc.received
    ? 'ответ получен ' + fmtDate(doc.receivedAt) + ' · запрос ' + fmtDate(doc.requestDate)
    : 'запрос ' + fmtDate(doc.requestDate);
  var list = checklistOf(doc);
  if (list.length) line += ' · чек-лист ' + doneCount(list) + '/' + list.length;
  return line;
}

function checklistHtml(doc) {
  var list = checklistOf(doc);
  if (!list.length) return '';
  return (
    '<div class="doc-checklist">' +
    '<div class="doc-checklist-head">Чек-лист <span class="doc-checklist-count">' +
    doneCount(list) + '/' + list.length + '</span></div>' +
    list
      .map(function (item, i) {
        return (
          '<label class="doc-check-item' + (item.done ? ' done' : '') + '" data-item="' + i + '">' +
          '<input type="checkbox" class="doc-check-box"' + (item.done ? ' checked' : '') + '>' +
          '<span class="doc-check-text">' + esc(item.text) + '</span></label>'
        );
      })
      .join('') +
    '</div>'
  );
}

function rowHtml(doc) {
  var open = expanded.has(doc.id);
  var body = '';
  if (open) {
    body =
      '<div class="doc-body">' +
      (doc.descr
        ? '<div class="doc-descr">' + esc(doc.descr) + '</div>'
        : '<div class="doc-descr"><i>без описания</i></div>') +
      checklistHtml(doc) +
      '<div class="doc-actions">' +
      '<button type="button" class="btn sm" data-act="edit">✎ Изменить</button>' +
      '<button type="button" class="btn sm danger" data-act="delete">🗑 Удалить</button>' +
      '</div></div>';
  }
  return (
    '<div class="card doc-row' + (doc.received ? ' received' : '') + (open ? ' open' : '') +
    '" data-id="' + esc(doc.id) + '">' +
    '<div class="doc-head" data-act="toggle">' +
    '<input type="checkbox" class="doc-received"' + (doc.received ? ' checked' : '') + ' title="' +
    (doc.received ? 'Снять отметку (дата получения сохранится)' : 'Отметить получение ответа') + '">' +
    '<div class="doc-main" role="button" tabindex="0" aria-expanded="' + (open ? 'true' : 'false') + '"><div class="doc-name">' + esc(doc.title) + '</div>' +
    '<div class="doc-dates">' + esc(dateLine(doc)) + '</div></div>' +
    '<span class="doc-arrow">' + (open ? '▾' : '▸') + '</span>' +
    '</div>' +
    body +
    '</div>'
  );
}

function draw() {
  var pending = docs.filter(function (d) {
    return !d.received;
  });
  var received = docs.filter(function (d) {
    return d.received;
  });
  $('docsPending').innerHTML = pending.length
    ? pending.map(rowHtml).join('')
    : '<div class="empty">Нет открытых запросов.</div>';
  $('docsReceivedTitle').textContent = 'Получено (' + received.length + ')';
  $('docsReceivedArrow').textContent = receivedCollapsed ? '▸' : '▾';
  $('docsReceivedToggle').setAttribute('aria-expanded', receivedCollapsed ? 'false' : 'true');
  var box = $('docsReceived');
  box.hidden = receivedCollapsed;
  box.innerHTML = receivedCollapsed
    ? ''
    : received.length
      ? received.map(rowHtml).join('')
      : '<div class="empty">Пока ничего не получено.</div>';
}

// Reads the records again; a failure keeps what is shown.
function load() {
  var seq = ++listSeq;
  return app()
    .ListDocs()
    .then(function (list) {
      if (seq !== listSeq) return; // a later read is on its way
      docs = Array.isArray(list) ? list : [];
      draw();
    }, errToast('Документы: '));
}

// ---- rows ----------------------------------------------------------------------------------

function onChecklistToggle(row, doc, itemEl, box) {
  var i = Number(itemEl.dataset.item);
  var list = checklistOf(doc).map(function (item) {
    return { text: item.text, done: !!item.done };
  });
  if (!list[i]) return;
  list[i].done = box.checked;
  applyChecklist(row, doc, list);
  var before = list.map(function (item, k) {
    return k === i ? { text: item.text, done: !item.done } : item;
  });
  checklistSaves = checklistSaves.then(function () {
    return app()
      .SetDocChecklist(doc.id, list)
      .catch(function (e) {
        errToast()(e);
        // Show what is stored: the tick did not reach the store.
        if (doc.checklist === list) applyChecklist(row, doc, before);
      });
  });
}

// Puts the list into the page's copy of the record and restyles the row in place.
function applyChecklist(row, doc, list) {
  doc.checklist = list;
  row.querySelectorAll('.doc-check-item').forEach(function (el) {
    var item = list[Number(el.dataset.item)];
    if (!item) return;
    el.classList.toggle('done', item.done);
    el.querySelector('.doc-check-box').checked = item.done;
  });
  var count = row.querySelector('.doc-checklist-count');
  if (count) count.textContent = doneCount(list) + '/' + list.length;
  var dates = row.querySelector('.doc-dates');
  if (dates) dates.textContent = dateLine(doc);
}

function onRowClick(e) {
  var row = e.target.closest('.doc-row');
  if (!row) return;
  var doc = docById(Number(row.dataset.id));
  if (!doc) return;

  // The check boxes act on their change event; their clicks open and close nothing.
  if (e.target.closest('.doc-received') || e.target.closest('.doc-check-item')) return;

  var act = e.target.closest('[data-act]');
  if (!act) return;
  switch (act.dataset.act) {
    case 'toggle':
      if (expanded.has(doc.id)) expanded.delete(doc.id);
      else expanded.add(doc.id);
      draw();
      break;
    case 'edit':
      openEditor(doc);
      break;
    case 'delete':
      confirm('Удалить запись «' + doc.title + '»?').then(function (yes) {
        if (!yes) return;
        expanded.delete(doc.id);
        app().DeleteDoc(doc.id).catch(errToast());
      });
      break;
  }
}

function onRowChange(e) {
  var row = e.target.closest('.doc-row');
  if (!row) return;
  var doc = docById(Number(row.dataset.id));
  if (!doc) return;
  if (e.target.classList.contains('doc-received')) {
    var want = e.target.checked;
    app()
      .SetDocReceived(doc.id, want)
      .catch(function (err) {
        errToast()(err);
        e.target.checked = !want;
      });
    return;
  }
  var item = e.target.closest('.doc-check-item');
  if (item && e.target.classList.contains('doc-check-box')) onChecklistToggle(row, doc, item, e.target);
}

// ---- editor --------------------------------------------------------------------------------

function editorRowsHtml(items) {
  if (!items.length) return '<div class="hint">пунктов нет</div>';
  return items
    .map(function (item, i) {
      return (
        '<div class="row doc-cl-row" data-item="' + i + '">' +
        '<input type="checkbox" class="doc-cl-done" title="Отмечено"' + (item.done ? ' checked' : '') + '>' +
        '<input type="text" class="input doc-cl-text" placeholder="напр. «Устав» или «Решение о назначении»" value="' +
        esc(item.text) + '">' +
        '<button type="button" class="icon-btn sm" data-act="cl-remove" title="Убрать" aria-label="Убрать">✕</button>' +
        '</div>'
      );
    })
    .join('');
}

// The items as the rows show them now, typing included.
function readRows(box) {
  return Array.prototype.map.call(box.querySelectorAll('.doc-cl-row'), function (row) {
    return {
      text: row.querySelector('.doc-cl-text').value,
      done: row.querySelector('.doc-cl-done').checked,
    };
  });
}

function openEditor(doc) {
  var isNew = !doc;
  var rec = doc
    ? Object.assign({}, doc)
    : { id: 0, profileId: 0, requestDate: todayISO(), title: '', descr: '', received: false, receivedAt: '', checklist: [] };
  var items = checklistOf(rec).map(function (item) {
    return { text: item.text, done: !!item.done };
  });

  var m = modal(
    '<h3>' + (isNew ? 'Новая запись' : 'Запись') + '</h3>' +
      '<div class="field"><label class="field-label">Дата запроса</label>' +
      dateFieldHtml(rec.requestDate, 'data-f="date"') + '</div>' +
      '<div class="field"><label class="field-label">Наименование</label>' +
      '<input type="text" class="input" data-f="title" placeholder="Запрос в ООО «Ромашка»" value="' + esc(rec.title) + '"></div>' +
      '<div class="field"><label class="field-label">Описание</label>' +
      '<textarea class="input" data-f="descr" rows="3" placeholder="Какие документы запрошены, от кого, контакты…"></textarea></div>' +
      '<div class="field"><label class="field-label">Чек-лист ' +
      help('Список ожидаемых документов/пунктов. Отмечайте по мере поступления — на статус записи не влияет, основной флаг «получено» отдельный.') +
      '</label><div class="doc-cl-rows"></div>' +
      '<button type="button" class="mini-btn" data-act="cl-add">＋ пункт</button></div>' +
      '<div class="modal-actions">' +
      '<button type="button" class="btn" data-act="cancel">Отмена</button>' +
      '<button type="button" class="btn primary" data-act="save">Сохранить</button>' +
      '</div>'
  );
  var box = m.box;
  var rows = box.querySelector('.doc-cl-rows');
  box.querySelector('[data-f="descr"]').value = rec.descr || '';
  rows.innerHTML = editorRowsHtml(items);

  var saving = false;
  box.addEventListener('click', function (e) {
    var act = e.target.closest('[data-act]');
    if (!act) return;
    switch (act.dataset.act) {
      case 'cl-add': {
        items = readRows(rows);
        items.push({ text: '', done: false });
        rows.innerHTML = editorRowsHtml(items);
        var inputs = rows.querySelectorAll('.doc-cl-text');
        inputs[inputs.length - 1].focus();
        break;
      }
      case 'cl-remove': {
        items = readRows(rows);
        items.splice(Number(act.closest('.doc-cl-row').dataset.item), 1);
        rows.innerHTML = editorRowsHtml(items);
        break;
      }
      case 'cancel':
        m.close();
        break;
      case 'save': {
        if (saving) return;
        var checklist = readRows(rows)
          .map(function (item) {
            return { text: item.text.trim(), done: item.done };
          })
          .filter(function (item) {
            return item.text !== '';
          });
        var typedDate = box.querySelector('[data-f="date"]').value;
        var requestDate = parseShownDate(typedDate);
        if (requestDate === null) {
          toast('дата запроса «' + typedDate.trim() + '» не разобрана: ожидается ДД.ММ.ГГГГ', 'err');
          return;
        }
        saving = true;
        app()
          .SaveDoc({
            id: rec.id,
            profileId: rec.profileId || 0,
            requestDate: requestDate,
            title: box.querySelector('[data-f="title"]').value.trim(),
            descr: box.querySelector('[data-f="descr"]').value,
            received: !!rec.received,
            receivedAt: rec.receivedAt || '',
            checklist: checklist,
          })
          .then(
            function () {
              m.close(); // the tab redraws on "docs:changed"
            },
            errToast()
          )
          .finally(function () {
            saving = false;
          });
        break;
      }
    }
  });
  box.querySelector('[data-f="title"]').focus();
}

// ---- module --------------------------------------------------------------------------------

export function render() {
  return load();
}

export function init() {
  $('btnNewDoc').addEventListener('click', function () {
    openEditor(null);
  });
  $('docsReceivedHead').addEventListener('click', function () {
    receivedCollapsed = !receivedCollapsed;
    draw();
  });
  ['docsPending', 'docsReceived'].forEach(function (id) {
    $(id).addEventListener('click', onRowClick);
    $(id).addEventListener('change', onRowChange);
  });
  on('docs:changed', load);
  return load();
}
