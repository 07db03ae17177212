// Notepad tab (key "notepad"): titled notes with search and autosave. The shell calls `init`
// once at start and `render` when the profile changes (main.js has the contract).
//
// The editor saves by itself 600 ms after the last keystroke. Typing that has not been saved
// yet is never thrown away: leaving the editor, switching the profile, hiding the panel and
// unloading the page all save it first. Each save names its note by id, so a save that runs
// after a profile switch still lands in the note's own profile. Saves go out one after another,
// so that an older text can never overtake a newer one.

import { $, app, errToast, esc, on } from './common.js';
import { confirm, prompt } from './ui.js';

var SAVE_DELAY = 600;
var SEARCH_DELAY = 250;

var current = 0; // id of the note in the editor; 0 while the list is shown
var dirty = false; // the editor holds typing that no save has taken yet
var saveTimer = null;
var saveFailed = false; // the last save of the open note did not reach the store
var searchTimer = null;
var saves = Promise.resolve(); // the chain of saves, in the order they were made
var listSeq = 0;

function pad2(n) {
  return (n < 10 ? '0' : '') + n;
}

function status(text) {
  $('noteStatus').textContent = text;
}

// ---- list ----------------------------------------------------------------------------------

function rowHtml(note) {
  return (
    '<div class="note-row" data-id="' + esc(note.id) + '">' +
    '<div class="note-main" role="button" tabindex="0">' +
    '<div class="note-title">' + esc(note.title) + '</div>' +
    '<div class="note-time">' + esc(note.updatedAt) + '</div>' +
    '</div>' +
    '<button type="button" class="note-del" data-act="delete" title="Удалить" aria-label="Удалить запись «' +
    esc(note.title) + '»">✕</button>' +
    '</div>'
  );
}

// Draws the notes, or the search results while the search field holds text; a failure
// keeps what is shown.
function load() {
  var seq = ++listSeq;
  var query = $('noteSearch').value.trim();
  var read = query ? app().SearchNotes(query) : app().ListNotes();
  return read.then(function (list) {
    if (seq !== listSeq) return; // a later read is on its way
    list = Array.isArray(list) ? list : [];
    $('notesBox').innerHTML = list.length
      ? list.map(rowHtml).join('')
      : '<div class="empty">' + (query ? 'Ничего не найдено по запросу.' : 'Записей нет — создайте первую.') + '</div>';
  }, errToast('Блокнот: '));
}

function showList() {
  current = 0;
  dirty = false;
  $('noteEditor').hidden = true;
  $('noteList').hidden = false;
}

function onListClick(e) {
  var row = e.target.closest('.note-row');
  if (!row) return;
  var id = Number(row.dataset.id);
  if (e.target.closest('[data-act="delete"]')) {
    var title = row.querySelector('.note-title').textContent;
    confirm('Удалить запись «' + title + '»?').then(function (yes) {
      if (!yes) return;
      app().DeleteNote(id).then(load, errToast());
    });
    return;
  }
  openNote(id);
}

function newNote() {
  prompt('Название записи', '').then(function (title) {
    if (title === undefined || title === null) return; // cancelled
    app()
      .AddNote(title.trim() || 'Новая запись')
      .then(function (id) {
        load();
        return openNote(id);
      }, errToast());
  });
}

// ---- editor --------------------------------------------------------------------------------

function openNote(id) {
  return app()
    .GetNote(id)
    .then(function (note) {
      current = note.id;
      dirty = false;
      $('noteTitle').value = note.title || '';
      $('noteArea').value = note.content || '';
      status('Изменено ' + (note.updatedAt || ''));
      $('noteList').hidden = true;
      $('noteEditor').hidden = false;
      $('noteArea').focus();
    }, errToast());
}

function onEdit() {
  if (!current) return;
  dirty = true;
  status('…');
  clearTimeout(saveTimer);
  saveTimer = setTimeout(save, SAVE_DELAY);
}

// Saves the editor's title and text into the open note as they are now. Resolves once the
// save has finished, well or not.
function save() {
  clearTimeout(saveTimer);
  saveTimer = null;
  if (!current) return saves;
  var id = current;
  var title = $('noteTitle').value;
  var content = $('noteArea').value;
  dirty = false;
  saves = saves.then(function () {
    return app()
      .SaveNote(id, title, content)
      .then(
        function () {
          if (current !== id) return;
          saveFailed = false;
          var now = new Date();
          status('Сохранено ' + pad2(now.getHours()) + ':' + pad2(now.getMinutes()));
        },
        function (e) {
          if (current === id) {
            dirty = true; // what was typed is still unsaved
            saveFailed = true;
            status('Ошибка сохранения');
          }
          errToast()(e);
        }
      );
  });
  return saves;
}

// Saves what is typed and not saved yet; resolves at once when there is nothing.
function flush() {
  return current && dirty ? save() : saves;
}

// Typing that comes while the save runs is saved too before the list comes back; after a
// failed save the editor stays open with its text and the error shown.
function back() {
  return flush().then(function () {
    if (!current) return;
    if (dirty && saveFailed) return;
    if (dirty) return back();
    showList();
    return load();
  });
}

function deleteOpen() {
  var id = current;
  if (!id) return;
  confirm('Удалить запись «' + $('noteTitle').value + '»?').then(function (yes) {
    if (!yes) return;
    app()
      .DeleteNote(id)
      .then(function () {
        if (current !== id) return;
        clearTimeout(saveTimer);
        saveTimer = null;
        showList();
        load();
      }, errToast());
  });
}

// ---- module --------------------------------------------------------------------------------

// The profile changed: what was typed is saved into its own note, then the new profile's
// list is shown with an empty search.
export function render() {
  var pending = flush();
  showList();
  clearTimeout(searchTimer);
  searchTimer = null;
  $('noteSearch').value = '';
  return pending.then(load);
}

export { render as reload };

export function init() {
  $('btnNewNote').addEventListener('click', newNote);
  $('notesBox').addEventListener('click', onListClick);
  $('noteSearch').addEventListener('input', function () {
    clearTimeout(searchTimer);
    searchTimer = setTimeout(load, SEARCH_DELAY);
  });
  $('btnNoteBack').addEventListener('click', back);
  $('btnNoteDel').addEventListener('click', deleteOpen);
  $('noteTitle').addEventListener('input', onEdit);
  $('noteArea').addEventListener('input', onEdit);
  // The panel hides whenever the pointer leaves it, and the page may go away: neither may
  // lose the last keystrokes.
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') flush();
  });
  window.addEventListener('pagehide', flush);
  return load();
}
