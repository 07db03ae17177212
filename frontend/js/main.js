// The page shell: tabs, the profile bar, the top bar, the core's shell events, Escape and the
// edit context menu. Loaded last; starts once the document has been parsed.
//
// Every failed call shows the core's text in an error toast (a BridgeError prints as that
// text, so a list's prefix is simply put in front of it: "Профили: " + error).
(function () {
  'use strict';

  var V = (window.Velmora = window.Velmora || {});

  var TAB_LABELS = {
    home: 'Главная',
    deadlines: 'Сроки',
    docs: 'Документы',
    requisites: 'Реквизиты',
    notepad: 'Блокнот',
    settings: 'Настройки ⚙',
  };

  function $(id) {
    return document.getElementById(id);
  }

  function app() {
    return V.app();
  }

  function errToast(prefix) {
    return function (e) {
      V.toast((prefix || '') + e, 'err');
    };
  }

  // Runs a function of another script's module when that module is loaded; one module's
  // failure does not stop the shell from starting the others.
  function run(module, fn) {
    var m = V[module];
    if (!m || typeof m[fn] !== 'function') return undefined;
    try {
      return m[fn].apply(m, Array.prototype.slice.call(arguments, 2));
    } catch (e) {
      console.error('Velmora: ' + module + '.' + fn, e);
      return undefined;
    }
  }

  // ---- tabs ------------------------------------------------------------------------------------

  function tabBar() {
    return document.querySelector('nav.tabs');
  }

  function switchTab(key) {
    tabBar()
      .querySelectorAll('.tab')
      .forEach(function (b) {
        b.classList.toggle('active', b.dataset.tab === key);
      });
    document.querySelectorAll('#content > .tab-page').forEach(function (s) {
      s.classList.toggle('active', s.id === 'tab-' + key);
    });
  }

  // Moves the button of each listed key to the end, in list order; unlisted buttons stay in
  // front in their previous order.
  function apply(order) {
    if (!Array.isArray(order) || !order.length) return;
    var bar = tabBar();
    var buttons = Array.prototype.slice.call(bar.querySelectorAll('.tab'));
    order.forEach(function (key) {
      var button = buttons.find(function (b) {
        return b.dataset.tab === key;
      });
      if (button) bar.appendChild(button);
    });
  }

  V.tabbar = { apply: apply, labels: TAB_LABELS, switchTab: switchTab };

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
              '<option value="' + V.esc(p.id) + '"' + (p.id === current ? ' selected' : '') + '>' +
              V.esc(p.name) + '</option>'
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
      V.prompt('Новый профиль (например, название компании)', '').then(function (name) {
        name = (name || '').trim();
        if (!name) return;
        // The core switches to the new profile and sends "profile:changed".
        app().AddProfile(name).catch(errToast());
      });
    });

    $('btnProfRen').addEventListener('click', function () {
      var p = selectedProfile();
      if (!p) return;
      V.prompt('Переименовать профиль', p.name).then(function (name) {
        name = (name || '').trim();
        if (!name) return;
        app().RenameProfile(p.id, name).then(renderProfiles, errToast());
      });
    });

    $('btnProfDel').addEventListener('click', function () {
      var p = selectedProfile();
      if (!p) return;
      V.confirm(
        'Удалить профиль «' + p.name + '» со всеми его шаблонами, правилами, журналом и записями? Это необратимо.',
        'Удалить'
      ).then(function (yes) {
        if (!yes) return;
        // Deleting a profile that is not the current one sends no "profile:changed"; the list
        // is read again either way.
        app().DeleteProfile(p.id).then(renderProfiles, errToast());
      });
    });
    // The key button belongs to the vault module, which wires it in its init.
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
          run('settings', 'load');
          V.toast('Конфиг перечитан', 'ok');
        }, errToast());
    });
  }

  // ---- re-rendering --------------------------------------------------------------------------------

  function renderTiles() {
    run('tiles', 'render');
  }

  function onProfileChanged() {
    renderProfiles();
    renderTiles();
    run('templates', 'render');
    run('deadlines', 'render');
    run('reminders', 'render');
    run('docs', 'render');
    run('requisites', 'render');
    run('notepad', 'reload');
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
      V.ctxMenu(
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
      V.closeCtxMenu();
      return;
    }
    V.ctxMenu(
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
    // 1. Tabs.
    tabBar().addEventListener('click', function (e) {
      var b = e.target.closest('.tab');
      if (b && b.dataset.tab) switchTab(b.dataset.tab);
    });

    // 2. Top bar, profile bar, the home tab's buttons, the calendar view.
    wireTopBar();
    wireProfileBar();
    run('tiles', 'init');
    var calendarHost = $('deadlineCalendar');
    if (calendarHost) run('calendarView', 'mount', calendarHost);

    // 3. Profiles and tiles. What the first render waits for is collected in `booting`.
    var booting = [renderProfiles()];
    renderTiles();

    // 4. Modules, in this order.
    ['templates', 'deadlines', 'reminders', 'docs', 'requisites', 'egrul', 'notepad', 'settings', 'notify', 'vault'].forEach(
      function (name) {
        booting.push(run(name, 'init'));
      }
    );

    // 5. The stored tab order; on failure (also of an operation the core does not offer) the
    //    page order stays.
    booting.push(
      Promise.resolve()
        .then(function () {
          return app().GetConfig();
        })
        .then(function (cfg) {
          apply(cfg && cfg.settings ? cfg.settings.tabOrder : null);
        })
        .catch(function () {})
    );

    // 6. The core's events.
    V.on('tiles:changed', renderTiles);
    V.on('profile:changed', onProfileChanged);
    V.on('open:settings', function () {
      switchTab('settings');
    });
    V.on('panel:shown', function () {
      run('deadlines', 'refresh'); // the day may have changed
      renderTiles(); // new scripts may have appeared
    });

    // 7. Escape closes menus and the modal box; an open confirmation or prompt stays
    //    unanswered, so its action does not happen.
    document.addEventListener('keydown', function (e) {
      if (e.key !== 'Escape') return;
      V.closeCtxMenu();
      V.hideHelpTip();
      V.closeModal();
    });

    // 8. The edit context menu.
    document.addEventListener('contextmenu', onContextMenu);

    // The first render is on screen once every start-up read has settled, well or not.
    Promise.all(
      booting.map(function (p) {
        return Promise.resolve(p).catch(function () {});
      })
    ).then(function () {
      V.ready = true;
    });
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
