// Home tab (key "home"): the quick counterparty check, the templates grid and the chip rows
// of folders, sites and actions (the tiles). The shell calls `init` once at start, `render`
// when the profile changes and `refresh` when the panel is shown; see main.js for the
// contract every tab module keeps.
//
// All listeners are installed once, on the tab's fixed containers; re-rendering replaces only
// markup.

import { callWithFiles, carriesDroppedFiles, dragsFileAddresses } from './bridge.js';
import { $, app, errToast, esc, fmtDate, on, toast } from './common.js';
import { initHome as initScreening } from './screening.js';
import { confirm, ctxMenu, modal, prompt } from './ui.js';

// ---- counterparty check ----------------------------------------------------------------------

var numberValid = false;
var validateSeq = 0; // answers to an older text are dropped

var CHECK_BUTTONS = ['btnListOrg', 'btnFssp', 'btnCourts', 'btnBankrot'];

function egrulQuery() {
  return $('egrulInput').value.trim();
}

function setButtons() {
  $('btnEgrul').disabled = !numberValid;
  var any = egrulQuery() !== '';
  CHECK_BUTTONS.forEach(function (id) {
    $(id).disabled = !any;
  });
}

function setHint(text, kind) {
  var hint = $('egrulHint');
  hint.textContent = text;
  hint.classList.toggle('ok', kind === 'ok');
  hint.classList.toggle('err', kind === 'err');
  hint.classList.toggle('muted', kind === 'muted');
}

function onEgrulInput() {
  var text = egrulQuery();
  var seq = ++validateSeq;
  numberValid = false;
  $('egrulInput').classList.remove('invalid');
  setHint('', '');
  if (text === '') {
    setButtons();
    return;
  }
  if (!/^[0-9]+$/.test(text)) {
    setHint('текстовый запрос — поиск через Лист-Орг', 'muted');
    setButtons();
    return;
  }
  app()
    .ValidateNumber(text)
    .then(function (v) {
      if (seq !== validateSeq) return;
      v = v || {};
      if (v.valid) {
        numberValid = true;
        setHint('✓ ' + (v.kind || ''), 'ok');
      } else if (v.partial) {
        setHint('ИНН — 10/12 цифр, ОГРН — 13/15', 'muted');
      } else {
        $('egrulInput').classList.add('invalid');
        setHint(v.message || 'номер не прошёл проверку', 'err');
      }
      setButtons();
    }, function () {
      // The buttons keep their last state.
    });
}

// [operation, toast on success or nothing]
var CHECKS = {
  btnEgrul: ['EgrulOpen', 'Номер в буфере — вставьте Ctrl+V на сайте'],
  btnListOrg: ['ListOrgOpen', ''],
  btnFssp: ['FsspOpen', 'ФССП: запрос в буфере — вставьте Ctrl+V в поиск'],
  btnCourts: ['CourtsOpen', 'Суды: запрос в буфере — вставьте Ctrl+V в поиск'],
  btnBankrot: ['BankruptcyOpen', 'Федресурс (новый и старый) — на старом вставьте Ctrl+V'],
};

function runCheck(buttonId) {
  var q = egrulQuery();
  if (!q) return;
  var check = CHECKS[buttonId];
  app()
    [check[0]](q)
    .then(function () {
      if (check[1]) toast(check[1], 'ok');
    }, errToast());
}

function wireEgrul() {
  var input = $('egrulInput');
  input.addEventListener('input', onEgrulInput);
  input.addEventListener('keydown', function (e) {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    runCheck(numberValid ? 'btnEgrul' : 'btnListOrg');
  });
  Object.keys(CHECKS).forEach(function (id) {
    $(id).addEventListener('click', function () {
      runCheck(id);
    });
  });
  setButtons();
}

// ---- templates grid --------------------------------------------------------------------------

var templates = [];
var tplEdit = false;
var folderURI = ''; // the templates folder as a file: address ending in "/", for drag-out
var tplSeq = 0;

var TPL_ICONS = [
  [['doc', 'docx', 'rtf', 'odt'], '📄'],
  [['xls', 'xlsx', 'csv', 'ods'], '📊'],
  [['pdf'], '📕'],
  [['ppt', 'pptx'], '📙'],
  [['txt', 'md'], '📃'],
  [['png', 'jpg', 'jpeg', 'gif', 'bmp'], '🖼️'],
  [['zip', 'rar', '7z'], '🗜️'],
];

export function templateIcon(name) {
  var s = String(name || '');
  var dot = s.lastIndexOf('.');
  var ext = dot < 0 ? '' : s.slice(dot + 1).toLowerCase();
  for (var i = 0; i < TPL_ICONS.length; i++) {
    if (TPL_ICONS[i][0].indexOf(ext) >= 0) return TPL_ICONS[i][1];
  }
  return '📎';
}

function tplById(id) {
  return templates.find(function (t) {
    return String(t.id) === String(id);
  });
}

function tileHtml(t) {
  var title = t.name + ' (добавлен ' + fmtDate(t.addedAt) + ')';
  return (
    '<div class="tpl-tile" data-id="' + esc(t.id) + '" title="' + esc(title) + '"' +
    (tplEdit ? '' : ' draggable="true" role="button" tabindex="0" aria-haspopup="menu" aria-label="' + esc(t.name) + '"') + '>' +
    (tplEdit
      ? '<span class="tpl-tools">' +
        '<button type="button" class="tpl-btn" data-act="rename" title="Переименовать" aria-label="Переименовать">✎</button>' +
        '<button type="button" class="tpl-btn danger" data-act="delete" title="Удалить" aria-label="Удалить">🗑</button>' +
        '</span>'
      : '') +
    '<span class="tpl-icon">' + templateIcon(t.name) + '</span>' +
    '<span class="tpl-name">' + esc(t.name) + '</span>' +
    '</div>'
  );
}

function drawTemplates() {
  var grid = $('tplGrid');
  grid.classList.toggle('editing', tplEdit);
  if (!templates.length) {
    grid.innerHTML = '<div class="tpl-empty">Перетащите сюда файлы-шаблоны из файлового менеджера</div>';
    return;
  }
  grid.innerHTML = templates.map(tileHtml).join('');
}

// The templates folder's address. The grid is drawn once it is known (or known to be missing),
// so that a tile dragged out right after start carries its file.
var folderKnown = Promise.resolve();

function renderTemplates() {
  var seq = ++tplSeq;
  return Promise.all([app().ListTemplates(), folderKnown])
    .then(function (both) {
      var list = both[0];
      if (seq !== tplSeq) return;
      templates = Array.isArray(list) ? list : [];
      drawTemplates();
    }, errToast('Шаблоны: '));
}

function renameTemplate(t) {
  prompt('Переименовать шаблон', t.name).then(function (answer) {
    if (answer === undefined || answer === null) return;
    var name = String(answer).trim();
    if (!name || name === t.name) return;
    app().RenameTemplate(t.id, name).catch(errToast());
  });
}

function deleteTemplate(t) {
  confirm('Удалить шаблон «' + t.name + '»? Файл будет удалён из хранилища.').then(function (yes) {
    if (yes) app().DeleteTemplate(t.id).catch(errToast());
  });
}

// The longest pause between the two clicks of a double click (GTK's and Windows' default).
var DOUBLE_CLICK_MS = 400;
var menuTimer = 0;

function openTemplate(t) {
  app().OpenTemplate(t.id).catch(errToast());
}

function templateMenu(t, x, y, opener) {
  ctxMenu(
    [
      {
        label: 'Открыть',
        action: function () {
          openTemplate(t);
        },
      },
      '-',
      {
        label: 'Копировать на рабочий стол',
        action: function () {
          app()
            .CopyTemplateToDesktop(t.id)
            .then(function () {
              toast('Скопировано на рабочий стол', 'ok');
            }, errToast());
        },
      },
      {
        label: 'Копировать как файл (Ctrl+V в папку)',
        action: function () {
          app()
            .CopyTemplateToClipboard(t.id)
            .then(function () {
              toast('Файл в буфере — вставьте Ctrl+V', 'ok');
            }, errToast());
        },
      },
    ],
    x,
    y,
    opener
  );
}

// ---- drag-out ----

var dragged = null; // the tile element being dragged out

// Offers the template to whatever it is dropped on, as a copy. WebKitGTK's window hands a
// "text/uri-list" with the file's own address to the file manager, which copies the file (a
// move is not offered, so the folder keeps it); Chromium (browser mode, and the WebView2
// window) understands its "DownloadURL", which makes the file manager fetch the file from
// this page's origin.
function offerTemplate(dt, t) {
  if (dragsFileAddresses && folderURI) {
    dt.setData('text/uri-list', folderURI + encodeURIComponent(t.file) + '\r\n');
  } else {
    dt.setData('DownloadURL', 'application/octet-stream:' + t.file + ':' + location.origin + '/tplfile/' + t.id);
  }
  dt.effectAllowed = 'copy';
}

function endDrag() {
  if (!dragged) return;
  dragged.classList.remove('dragging');
  dragged = null;
  app().SetDragging(false).catch(function () {});
}

function onTileDragStart(e) {
  var tile = e.target.closest && e.target.closest('.tpl-tile');
  if (!tile) return;
  var t = tplById(tile.dataset.id);
  if (tplEdit || !t || !e.dataTransfer) {
    e.preventDefault();
    return;
  }
  offerTemplate(e.dataTransfer, t);
  dragged = tile;
  tile.classList.add('dragging');
  app().SetDragging(true).catch(function () {});
}

// ---- drop of files from the file manager ----

function carriesFiles(e) {
  var types = e.dataTransfer ? e.dataTransfer.types : null;
  if (!types) return false;
  for (var i = 0; i < types.length; i++) if (types[i] === 'Files') return true;
  return false;
}

function setDropHighlight(on) {
  $('tplGrid').classList.toggle('drop-over', on);
}

// The desktop host sends the local paths of every drop of files onto the page with its point,
// and the names of the dropped items that have no local path (a network place that is not
// mounted); only a drop onto the grid adds templates.
function onFilesDropped(paths, x, y, refused) {
  setDropHighlight(false);
  var grid = $('tplGrid');
  if (!grid || !grid.offsetParent) return; // the home tab is not shown
  var r = grid.getBoundingClientRect();
  if (!(x >= r.left && x < r.right && y >= r.top && y < r.bottom)) return;
  refused = Array.isArray(refused) ? refused.filter(Boolean) : [];
  if (refused.length) {
    toast('Не добавлено: нет доступа как к файлу (откройте сетевую папку в файловом менеджере): ' + refused.join(', '), 'err');
  }
  addTemplates(paths);
}

// The Windows window knows the dropped files' paths only through the File objects of the
// drop, which go to the host with the call.
function addDroppedFiles(files) {
  var count = files ? files.length : 0;
  if (!count) return Promise.resolve();
  return callWithFiles('AddTemplates', [], files).then(function () {
    toast(count > 1 ? 'Шаблоны добавлены' : 'Шаблон добавлен', 'ok');
  }, errToast('Не добавлено: '));
}

export function addTemplates(paths) {
  paths = Array.isArray(paths) ? paths.filter(Boolean) : [];
  if (!paths.length) return Promise.resolve();
  return app()
    .AddTemplates(paths)
    .then(function () {
      toast(paths.length > 1 ? 'Шаблоны добавлены' : 'Шаблон добавлен', 'ok');
    }, errToast('Не добавлено: '));
}

function wireTemplates() {
  var grid = $('tplGrid');
  $('btnEditTpl').addEventListener('click', function () {
    tplEdit = !tplEdit;
    var b = $('btnEditTpl');
    b.textContent = tplEdit ? 'Готово' : 'Редактировать';
    b.classList.toggle('active', tplEdit);
    drawTemplates();
  });

  grid.addEventListener('click', function (e) {
    var tile = e.target.closest('.tpl-tile');
    if (!tile) return;
    var t = tplById(tile.dataset.id);
    if (!t) return;
    var act = e.target.closest('[data-act]');
    if (tplEdit) {
      if (act && act.dataset.act === 'rename') renameTemplate(t);
      else if (act && act.dataset.act === 'delete') deleteTemplate(t);
      return;
    }
    // A click from the keyboard (detail 0) opens the menu at once; a click of the mouse
    // waits to see whether it is the first of a double click, which opens the file instead.
    clearTimeout(menuTimer);
    if (e.detail === 0) {
      var r = tile.getBoundingClientRect();
      templateMenu(t, r.left + 8, r.bottom - 4, tile);
    } else if (e.detail === 1) {
      var x = e.clientX;
      var y = e.clientY;
      menuTimer = setTimeout(function () {
        templateMenu(t, x, y);
      }, DOUBLE_CLICK_MS);
    }
  });
  grid.addEventListener('dblclick', function (e) {
    var tile = e.target.closest('.tpl-tile');
    if (!tile || tplEdit) return;
    var t = tplById(tile.dataset.id);
    if (!t) return;
    clearTimeout(menuTimer);
    openTemplate(t);
  });
  grid.addEventListener('contextmenu', function (e) {
    var tile = e.target.closest('.tpl-tile');
    var t = tile && !tplEdit ? tplById(tile.dataset.id) : null;
    if (!t) return;
    e.preventDefault();
    e.stopPropagation();
    clearTimeout(menuTimer);
    templateMenu(t, e.clientX, e.clientY);
  });
  // Enter opens the file, as a double click does; Space (a click), the menu key and Shift+F10
  // open the menu.
  grid.addEventListener('keydown', function (e) {
    var tile = e.target.closest && e.target.closest('.tpl-tile');
    if (!tile || tplEdit || e.target !== tile) return;
    var t = tplById(tile.dataset.id);
    if (!t) return;
    if (e.key === 'Enter') {
      e.preventDefault();
      openTemplate(t);
    }
  });

  grid.addEventListener('dragstart', onTileDragStart);
  grid.addEventListener('dragend', endDrag);
  // Should the engine never report the end of a drag, the first move of the mouse with no
  // button held after it does: the panel must not stay pinned.
  document.addEventListener('mousemove', function (e) {
    if (dragged && e.buttons === 0) endDrag();
  });

  grid.addEventListener('dragenter', function (e) {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    setDropHighlight(true);
  });
  grid.addEventListener('dragover', function (e) {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
    setDropHighlight(true);
  });
  grid.addEventListener('dragleave', function (e) {
    if (e.relatedTarget && grid.contains(e.relatedTarget)) return;
    setDropHighlight(false);
  });
  grid.addEventListener('drop', function (e) {
    if (!carriesFiles(e)) return;
    e.preventDefault(); // the paths come from the host ("files:dropped")
    setDropHighlight(false);
    if (carriesDroppedFiles) addDroppedFiles(e.dataTransfer.files);
  });
  on('files:dropped', onFilesDropped);
  on('templates:changed', renderTemplates);
}

// ---- tiles: folders, sites, actions and scripts ----------------------------------------------

// Kinds of tile: chip icon, the dialog's title for a new tile, the target field's label and
// placeholder, and the pick button (label, operation) or none.
var TILE_META = {
  folder: {
    icon: '📁',
    title: 'Новая папка',
    label: 'Полный путь к папке',
    placeholder: '/home/user/Документы/ПОДФТ',
    pick: ['Выбрать папку…', 'PickFolder'],
  },
  site: {
    icon: '🌐',
    title: 'Новый сайт',
    label: 'Адрес (URL)',
    placeholder: 'https://www.consultant.ru/',
    pick: null,
  },
  action: {
    icon: '⚡',
    title: 'Новое действие',
    label: 'Команда (программа / .sh / .py / .desktop, можно с аргументами)',
    placeholder: 'gnome-calculator',
    pick: ['Выбрать файл…', 'PickProgram'],
  },
};

// What a picked program's name loses: the kinds the launcher runs by their extension.
var PROGRAM_EXT = /\.(sh|py|desktop|appimage|exe|bat|cmd|ps1|lnk)$/i;

var tiles = [];
var foldersEdit = false;
var tilesSeq = 0;

// The last non-empty element of a path, split at "/" and "\".
export function lastElement(path) {
  var parts = String(path || '').split(/[\\/]/).filter(function (p) {
    return p !== '';
  });
  return parts.length ? parts[parts.length - 1] : '';
}

function tileById(id) {
  return tiles.find(function (t) {
    return String(t.id) === String(id);
  });
}

function chipHtml(t, extra) {
  return (
    '<div class="chip" data-id="' + esc(t.id) + '" title="' + esc(t.target) + '">' +
    '<span class="chip-label" role="button" tabindex="0">' + TILE_META[t.kind].icon + ' ' + esc(t.name) + '</span>' +
    (extra || '') +
    '</div>'
  );
}

var DEL_MARK = '<button type="button" class="chip-mark del" data-act="delete" title="Удалить" aria-label="Удалить">✕</button>';
var EDIT_MARK = '<button type="button" class="chip-mark edit" data-act="edit" title="Изменить" aria-label="Изменить">✎</button>';

function emptyText(text) {
  return '<div class="chips-empty">' + esc(text) + '</div>';
}

function drawTiles(scripts) {
  var byKind = { folder: [], site: [], action: [] };
  tiles.forEach(function (t) {
    if (byKind[t.kind]) byKind[t.kind].push(t);
  });

  var folders = $('folders');
  folders.classList.toggle('editing', foldersEdit);
  var fh = byKind.folder
    .map(function (t) {
      return chipHtml(t, foldersEdit ? EDIT_MARK + DEL_MARK : '');
    })
    .join('');
  if (foldersEdit) fh += '<button type="button" class="chip add-folder" data-act="add">＋ добавить папку</button>';
  folders.innerHTML = fh || emptyText('пусто — нажмите «Редактировать», чтобы добавить');

  $('sites').innerHTML =
    byKind.site
      .map(function (t) {
        return chipHtml(t, DEL_MARK);
      })
      .join('') || emptyText('пусто — нажмите «＋ добавить»');

  var ah =
    byKind.action
      .map(function (t) {
        return chipHtml(t, DEL_MARK);
      })
      .join('') +
    scripts
      .map(function (s) {
        return (
          '<div class="chip script" data-path="' + esc(s.path) + '" title="' +
          esc('Скрипт из папки scripts: ' + s.path) + '">' +
          '<span class="chip-label" role="button" tabindex="0"><span class="scr-badge">Scr</span> ' + esc(s.name) + '</span></div>'
        );
      })
      .join('');
  $('actions').innerHTML = ah || emptyText('пусто — «＋ добавить» или положите .sh в папку «📁 Скрипты»');
}

function renderTiles() {
  var seq = ++tilesSeq;
  return app()
    .ListTiles()
    .then(function (list) {
      var scripts = app()
        .ListScripts()
        .then(
          function (s) {
            return Array.isArray(s) ? s : [];
          },
          function () {
            return [];
          }
        );
      return scripts.then(function (s) {
        if (seq !== tilesSeq) return;
        tiles = Array.isArray(list) ? list : [];
        drawTiles(s);
      });
    }, errToast('Плитки: '));
}

function deleteTile(t) {
  confirm('Удалить «' + t.name + '» из быстрого доступа?').then(function (yes) {
    if (yes) app().DeleteTile(t.id).catch(errToast());
  });
}

function onChipClick(e) {
  var box = e.currentTarget;
  var act = e.target.closest('[data-act]');
  if (act && act.dataset.act === 'add') {
    addTileDialog('folder');
    return;
  }
  var chip = e.target.closest('.chip');
  if (!chip) return;
  if (chip.classList.contains('script')) {
    app().RunScript(chip.dataset.path).catch(errToast());
    return;
  }
  var t = tileById(chip.dataset.id);
  if (!t) return;
  if (act && act.dataset.act === 'delete') {
    deleteTile(t);
    return;
  }
  if (act && act.dataset.act === 'edit') {
    addTileDialog(t.kind, t);
    return;
  }
  if (box.id === 'folders' && foldersEdit) return; // in edit mode a chip only edits
  app().OpenTile(t.id).catch(errToast());
}

// The dialog that adds a tile of the kind, or edits `existing`.
export function addTileDialog(kind, existing) {
  var meta = TILE_META[kind];
  if (!meta) return null;
  var m = modal(
    '<h3>' + esc(existing ? 'Изменить' : meta.title) + '</h3>' +
      '<div class="field"><label class="field-label">Название</label>' +
      '<input type="text" class="input" data-field="name" placeholder="Как показывать на панели" autocomplete="off" spellcheck="false"></div>' +
      '<div class="field"><label class="field-label">' + esc(meta.label) + '</label>' +
      '<input type="text" class="input" data-field="target" placeholder="' + esc(meta.placeholder) + '" autocomplete="off" spellcheck="false">' +
      (meta.pick ? '<button type="button" class="mini-btn tile-pick" data-act="pick">' + esc(meta.pick[0]) + '</button>' : '') +
      '</div>' +
      '<div class="modal-actions">' +
      '<button type="button" class="btn" data-act="cancel">Отмена</button>' +
      '<button type="button" class="btn primary" data-act="save">Сохранить</button>' +
      '</div>'
  );
  var name = m.box.querySelector('[data-field="name"]');
  var target = m.box.querySelector('[data-field="target"]');
  if (existing) {
    name.value = existing.name || '';
    target.value = existing.target || '';
  }

  function pick() {
    app()
      [meta.pick[1]]()
      .then(function (path) {
        path = path ? String(path) : '';
        if (!path) return; // cancelled
        target.value = kind === 'action' && path.indexOf(' ') >= 0 ? '"' + path + '"' : path;
        if (!name.value.trim()) {
          var last = lastElement(path);
          name.value = kind === 'action' ? last.replace(PROGRAM_EXT, '') : last;
        }
      }, errToast());
  }

  function save() {
    var n = name.value.trim();
    var tg = target.value.trim();
    if (!n && tg) n = lastElement(tg);
    var done = existing ? app().UpdateTile(existing.id, existing.kind, n, tg) : app().AddTile(kind, n, tg);
    done.then(function () {
      m.close();
    }, errToast());
  }

  m.box.addEventListener('click', function (e) {
    var act = e.target.closest('[data-act]');
    if (!act) return;
    if (act.dataset.act === 'cancel') m.close();
    else if (act.dataset.act === 'save') save();
    else if (act.dataset.act === 'pick') pick();
  });
  m.box.addEventListener('keydown', function (e) {
    if (e.key === 'Enter' && e.target.tagName === 'INPUT') {
      e.preventDefault();
      save();
    }
  });
  name.focus();
  return m;
}

function wireTiles() {
  ['folders', 'sites', 'actions'].forEach(function (id) {
    $(id).addEventListener('click', onChipClick);
  });
  $('btnEditFolders').addEventListener('click', function () {
    foldersEdit = !foldersEdit;
    var b = $('btnEditFolders');
    b.textContent = foldersEdit ? 'Готово' : 'Редактировать';
    b.classList.toggle('active', foldersEdit);
    renderTiles();
  });
  document.querySelectorAll('#tab-home .add-tile').forEach(function (b) {
    b.addEventListener('click', function () {
      addTileDialog(b.dataset.kind);
    });
  });
  $('btnScriptsDir').addEventListener('click', function () {
    app().OpenScriptsDir().catch(errToast());
  });
  on('tiles:changed', renderTiles);
}

// ---- the module ------------------------------------------------------------------------------

export function init() {
  wireEgrul();
  initScreening();
  wireTemplates();
  wireTiles();
  if (dragsFileAddresses) {
    folderKnown = app()
      .TemplatesFolderURI()
      .then(function (uri) {
        folderURI = uri ? String(uri) : '';
      }, function () {});
  }
  return Promise.all([renderTemplates(), renderTiles()]);
}

export function render() {
  return Promise.all([renderTemplates(), renderTiles()]);
}

// New scripts may have appeared in the scripts folder while the panel was hidden.
export function refresh() {
  return renderTiles();
}
