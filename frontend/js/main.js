// The page shell: the tab bar, the profile bar, the top bar, the core's shell events, Escape
// and the edit context menu. The page's one entry script; starts once the document has been
// parsed (a module script runs after that by itself).
//
// Every other part of the page is a module in PARTS, which the shell loads, starts and keeps
// up to date through what it exports:
//   init()     called once when the part starts; installs the part's listeners on its fixed
//              containers and subscribes to its own core events. May return a promise of its
//              first render: the page is ready once every part started at once has settled,
//              well or not.
//   render()   (optional) the profile changed: drop what is open and read anew.
//   refresh()  (optional) the panel was shown again: read again what depends on the day,
//              keeping any unsaved edit.
// The parts of the tab shown at start, and those without a tab, start at once, in PARTS order.
// A tab's parts are loaded and started when the tab is first shown: until then their code is
// neither fetched nor run, which keeps the start short and small. A part that throws or fails
// does not stop the shell from serving the others. A new tab is a module with these exports,
// its section in index.html and its entry here.

import { announceReady } from './bridge.js';
import { $, app, errToast, esc, on, toast } from './common.js';
import { applyTabOrder, shownTab, switchTab, wireTabBar } from './tabbar.js';
import { applyTheme } from './theme.js';
import { closeCtxMenu, closeModal, confirm, ctxMenu, hideHelpTip, prompt } from './ui.js';

// name for the console, the tab whose first showing starts the part (null: started at once;
// 'vault': the key button of the profile bar), its module.
var PARTS = [
  part('home', 'home', function () {
    return import('./home.js');
  }),
  part('deadlines', 'deadlines', function () {
    return import('./tracks.js');
  }),
  part('calendar', 'deadlines', function () {
    return import('./calendar.js').then(function (m) {
      return { init: function () { m.mount($('deadlineCalendar')); } };
    });
  }),
  part('reminders', 'deadlines', function () {
    return import('./reminders.js');
  }),
  part('docs', 'docs', function () {
    return import('./docs.js');
  }),
  part('requisites', 'requisites', function () {
    return import('./requisites.js');
  }),
  part('notepad', 'notepad', function () {
    return import('./notepad.js');
  }),
  part('settings', 'settings', function () {
    return import('./settings.js');
  }),
  part('notify', null, function () {
    return import('./notify.js');
  }),
  // Opened by the key button of the profile bar (see wireProfileBar).
  part('vault', 'vault', function () {
    return import('./vault.js');
  }),
];

function part(name, tab, load) {
  return { name: name, tab: tab, load: load, module: null, started: null };
}

function partNamed(name) {
  return PARTS.find(function (p) {
    return p.name === name;
  });
}

// Loads and starts a part once; the promise of its module, started (settled, well or not).
function startPart(p) {
  if (!p.started) {
    p.started = p.load().then(
      function (m) {
        p.module = m;
        return Promise.resolve(run(p, 'init')).then(
          function () {
            return m;
          },
          function () {
            return m;
          }
        );
      },
      function (e) {
        console.error('Velmora: ' + p.name + ' did not load', e);
        throw e;
      }
    );
  }
  return p.started;
}

// Starts the parts of a tab that is shown for the first time. Until they have drawn, the tab's
// page is marked busy (for a screen reader, and for whoever waits for the tab to be usable)
// and inert: its buttons have no handlers yet, and a click on one would be lost.
function startTab(key) {
  var parts = PARTS.filter(function (p) {
    return p.tab === key && !p.started;
  });
  if (!parts.length) return;
  var page = document.getElementById('tab-' + key);
  if (page) {
    page.setAttribute('aria-busy', 'true');
    page.inert = true;
  }
  Promise.all(
    parts.map(function (p) {
      return startPart(p).catch(function () {});
    })
  ).then(function () {
    if (page) {
      page.removeAttribute('aria-busy');
      page.inert = false;
    }
  });
}

// Calls fn of every started part that exports it, in PARTS order; one part's failure does not
// stop the others.
function each(fn) {
  PARTS.forEach(function (p) {
    if (p.module) run(p, fn);
  });
}

function run(p, fn) {
  if (typeof p.module[fn] !== 'function') return undefined;
  try {
    return p.module[fn]();
  } catch (e) {
    console.error('Velmora: ' + p.name + '.' + fn, e);
    return undefined;
  }
}

// The stored tab order and theme; on failure (also of an operation the core does not offer)
// the page's own stay.
function applyStoredLook() {
  return Promise.resolve()
    .then(function () {
      return app().GetConfig();
    })
    .then(function (cfg) {
      var stored = (cfg && cfg.settings) || {};
      applyTabOrder(stored.tabOrder);
      applyTheme(stored.theme);
    })
    .catch(function () {});
}

// ---- profile bar -------------------------------------------------------------------------------

var profiles = [];

function selectedProfile() {
  var id = $('profileSel').value;
  return profiles.find(function (p) {
    return String(p.id) === id;
  });
}

function renderProfiles() {
  return app()
    .GetProfiles()
    .then(function (view) {
      profiles = (view && view.profiles) || [];
      var current = view ? view.currentId : 0;
      $('profileSel').innerHTML = profiles
        .map(function (p) {
          return (
            '<option value="' + esc(p.id) + '"' + (p.id === current ? ' selected' : '') + '>' +
            esc(p.name) + '</option>'
          );
        })
        .join('');
      // Hidden, not removed: the other buttons keep their places.
      $('btnProfDel').style.visibility = profiles.length > 1 ? '' : 'hidden';
    }, errToast('Профили: '));
}

function wireProfileBar() {
  $('profileSel').addEventListener('change', function () {
    var p = selectedProfile();
    if (!p) return;
    app()
      .SwitchProfile(p.id)
      .catch(function (e) {
        errToast()(e);
        renderProfiles(); // show the profile that is still current
      });
  });

  $('btnProfAdd').addEventListener('click', function () {
    prompt('Новый профиль (например, название компании)', '').then(function (name) {
      name = (name || '').trim();
      if (!name) return;
      // The core switches to the new profile and sends "profile:changed".
      app().AddProfile(name).catch(errToast());
    });
  });

  $('btnProfRen').addEventListener('click', function () {
    var p = selectedProfile();
    if (!p) return;
    prompt('Переименовать профиль', p.name).then(function (name) {
      name = (name || '').trim();
      if (!name) return;
      app().RenameProfile(p.id, name).then(renderProfiles, errToast());
    });
  });

  $('btnProfDel').addEventListener('click', function () {
    var p = selectedProfile();
    if (!p) return;
    confirm(
      'Удалить профиль «' + p.name + '» со всеми его шаблонами, правилами, журналом и записями? Это необратимо.',
      'Удалить'
    ).then(function (yes) {
      if (!yes) return;
      // Deleting a profile that is not the current one sends no "profile:changed"; the list
      // is read again either way.
      app().DeleteProfile(p.id).then(renderProfiles, errToast());
    });
  });
  // The key button opens the vault, whose module is loaded the first time.
  $('btnVault').addEventListener('click', function () {
    startPart(partNamed('vault')).then(function (vault) {
      vault.openVault();
    }, errToast());
  });
}

// ---- top bar -------------------------------------------------------------------------------------

var pinned = false;

function wireTopBar() {
  $('btnPin').addEventListener('click', function () {
    pinned = !pinned;
    var b = $('btnPin');
    b.classList.toggle('active', pinned);
    b.title = pinned ? 'Открепить (автоскрытие вкл.)' : 'Закрепить панель (автоскрытие выкл.)';
    app().SetPinned(pinned).catch(errToast());
  });
  $('btnHide').addEventListener('click', function () {
    app().HidePanel().catch(errToast());
  });
  $('btnConfig').addEventListener('click', function () {
    app().OpenConfigFile().catch(errToast());
  });
  $('btnReload').addEventListener('click', function () {
    app()
      .ReloadConfig()
      .then(function () {
        var settings = partNamed('settings').module;
        if (settings) settings.load();
        else applyStoredLook();
        toast('Конфиг перечитан', 'ok');
      }, errToast());
  });
}

// ---- re-rendering --------------------------------------------------------------------------------

function onProfileChanged() {
  renderProfiles();
  each('render');
}

// ---- edit context menu ---------------------------------------------------------------------------

var TEXT_INPUTS = /^(text|search|url|tel|password|email|number)$/;

function editableOf(target) {
  if (!target || !target.closest) return null;
  var field = target.closest('input, textarea, [contenteditable]');
  if (!field) return null;
  if (field.tagName === 'TEXTAREA') return field;
  if (field.tagName === 'INPUT') return TEXT_INPUTS.test(field.type || 'text') ? field : null;
  return field.isContentEditable ? field : null;
}

function hasRange(field) {
  return typeof field.selectionStart === 'number' && field.selectionStart !== null;
}

// The selected text inside the field.
function fieldSelection(field) {
  if (field.isContentEditable) {
    var sel = window.getSelection();
    if (!sel || !sel.rangeCount || !field.contains(sel.anchorNode)) return '';
    return sel.toString();
  }
  if (!hasRange(field)) return ''; // e.g. an e-mail field: the browser keeps its selection private
  return field.value.slice(field.selectionStart, field.selectionEnd);
}

function pageSelection() {
  var sel = window.getSelection();
  return sel ? sel.toString() : '';
}

function fireInput(field) {
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

// Replaces the field's selection with text: as typed text first, so that undo and the input
// event work; where the browser refuses that, directly.
function insertText(field, text) {
  field.focus();
  var done = false;
  try {
    done = document.execCommand('insertText', false, text);
  } catch (e) {
    done = false;
  }
  if (done) return;
  if (field.isContentEditable) {
    var sel = window.getSelection();
    if (!sel || !sel.rangeCount) return;
    var range = sel.getRangeAt(0);
    range.deleteContents();
    range.insertNode(document.createTextNode(text));
    range.collapse(false);
  } else if (hasRange(field)) {
    field.setRangeText(text, field.selectionStart, field.selectionEnd, 'end');
  } else {
    field.value += text;
  }
  fireInput(field);
}

function deleteSelection(field) {
  if (field.isContentEditable) {
    var sel = window.getSelection();
    if (sel && sel.rangeCount) sel.getRangeAt(0).deleteContents();
  } else if (hasRange(field)) {
    field.setRangeText('', field.selectionStart, field.selectionEnd, 'start');
  }
  fireInput(field);
}

function selectAll(field) {
  field.focus();
  if (field.isContentEditable) {
    var range = document.createRange();
    range.selectNodeContents(field);
    var sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
  } else if (typeof field.select === 'function') {
    field.select();
  }
}

function copyText(text) {
  return app().CopyToClipboard(text);
}

function onContextMenu(e) {
  e.preventDefault(); // the browser's own menu never opens
  var field = editableOf(e.target);
  if (field) {
    var inField = fieldSelection(field);
    var copyable = inField || pageSelection();
    ctxMenu(
      [
        {
          label: 'Вырезать',
          disabled: !inField || field.readOnly,
          action: function () {
            // The text leaves the field only once it is safely on the clipboard.
            copyText(inField).then(function () {
              field.focus();
              deleteSelection(field);
            }, errToast());
          },
        },
        {
          label: 'Копировать',
          disabled: !copyable,
          action: function () {
            copyText(copyable).catch(errToast());
          },
        },
        {
          label: 'Вставить',
          disabled: field.readOnly || field.disabled,
          action: function () {
            app()
              .ReadClipboard()
              .then(function (text) {
                if (text) insertText(field, String(text));
              }, errToast());
          },
        },
        '-',
        {
          label: 'Выделить всё',
          action: function () {
            selectAll(field);
          },
        },
      ],
      e.clientX,
      e.clientY
    );
    return;
  }
  var selected = pageSelection();
  if (!selected) {
    closeCtxMenu();
    return;
  }
  ctxMenu(
    [
      {
        label: 'Копировать',
        action: function () {
          copyText(selected).catch(errToast());
        },
      },
    ],
    e.clientX,
    e.clientY
  );
}

// ---- start ---------------------------------------------------------------------------------------

function start() {
  // 1. Tabs. The tab shown at start starts its parts at once.
  var first = shownTab();
  wireTabBar(startTab);

  // 2. Top bar, profile bar.
  wireTopBar();
  wireProfileBar();

  // 3. Profiles. What the first render waits for is collected in `booting`.
  var booting = [renderProfiles()];

  // 4. The parts of the first tab and those without a tab, in their order.
  PARTS.forEach(function (p) {
    if (p.tab === null || p.tab === first) booting.push(startPart(p));
  });

  // 5. The stored tab order and theme.
  booting.push(applyStoredLook());

  // 6. The core's events.
  on('profile:changed', onProfileChanged);
  on('open:settings', function () {
    switchTab('settings');
  });
  on('panel:shown', function () {
    each('refresh'); // the day may have changed
  });

  // 7. Escape closes menus and the modal box; an open confirmation or prompt stays
  //    unanswered, so its action does not happen.
  document.addEventListener('keydown', function (e) {
    if (e.key !== 'Escape') return;
    closeCtxMenu();
    hideHelpTip();
    closeModal();
  });

  // 8. The edit context menu.
  document.addEventListener('contextmenu', onContextMenu);

  // The first render is on screen once every start-up read has settled, well or not.
  Promise.all(
    booting.map(function (p) {
      return Promise.resolve(p).catch(function () {});
    })
  ).then(announceReady);
}

start();
