// The password vault: the dialog behind the key button of the profile bar (#btnVault, whose
// click the shell hands to `openVault`, loading this module the first time), with the unlock prompt
// that comes first when a lock password is set, and the two dialogs that the settings tab's
// lock switch opens (`setPasswordDialog`, `disableDialog`).
//
// The modal layer holds one box at a time, so a confirmation replaces the vault's box; the
// vault is drawn again afterwards without asking for the lock password a second time.

import { $, app, errToast, esc, on, toast } from './common.js';
import { confirm, modal } from './ui.js';

var FORGOT = 'Забыли пароль? Сбросить (удалит все записи)';
var LOCKED = 'хранилище заблокировано';
var DOTS = '••••••••';

var dialog = null; // the vault's open modal, else null
var entries = [];
var revealed = new Set(); // ids whose password is shown in clear; kept until a profile switch
var expanded = new Set(); // ids whose card is open; kept until a profile switch
// Raised by a profile switch: an answer to a call made before it belongs to the old profile.
var generation = 0;

function isOpen() {
  return !!dialog && dialog.box.isConnected;
}

// Runs fn once the box has left the modal layer by any way (a button, a press outside,
// Escape, another box replacing it).
function whenClosed(box, fn) {
  var layer = $('overlay');
  var watch = new MutationObserver(function () {
    if (box.isConnected) return;
    watch.disconnect();
    fn();
  });
  watch.observe(layer, { childList: true });
}

function errLine(box, text) {
  var line = box.querySelector('.vault-err');
  if (line) line.textContent = text;
}

// ---- opening -------------------------------------------------------------------------------

export function openVault() {
  app()
    .VaultLockEnabled()
    .then(function (locked) {
      if (!locked) return showVault();
      return unlockDialog().then(function (ok) {
        if (ok) showVault();
      });
    }, errToast());
}

function showVault() {
  var gen = generation;
  dialog = modal('<div class="vault"></div>');
  dialog.box.classList.add('vault-modal');
  var box = dialog.box;
  box.addEventListener('click', onVaultClick);
  drawList();
  return app()
    .ListVault()
    .then(
      function (list) {
        if (gen !== generation || !box.isConnected) return;
        entries = Array.isArray(list) ? list : [];
        drawList();
      },
      function (e) {
        if (gen !== generation || !box.isConnected) return;
        entries = [];
        drawList();
        errToast()(e);
      }
    );
}

// The core locked the vault (idle time, the session locked): the open list closes, and the
// next opening asks for the password.
function closeLocked() {
  if (isOpen()) dialog.close();
  dialog = null;
  entries = [];
  toast('Хранилище заблокировано');
}

function reload() {
  if (!isOpen() || dialog.view === 'form') return Promise.resolve();
  var gen = generation;
  return app()
    .ListVault()
    .then(
      function (list) {
        if (gen !== generation || !isOpen() || dialog.view === 'form') return;
        entries = Array.isArray(list) ? list : [];
        drawList();
      },
      function (e) {
        if (gen !== generation) return;
        if (String(e) === LOCKED) return closeLocked();
        errToast()(e);
        var list = isOpen() && dialog.view === 'list' ? dialog.box.querySelector('.vault-list') : null;
        if (list) {
          var line = document.createElement('p');
          line.className = 'vault-err';
          line.setAttribute('role', 'alert');
          line.textContent = 'Список не обновлён: ' + e;
          list.before(line);
        }
      }
    );
}

// ---- list view -----------------------------------------------------------------------------

var COPY_NAMES = { resource: 'ресурс', login: 'логин', password: 'пароль' };

function copyButton(field) {
  return '<button type="button" class="icon-btn sm" data-act="copy" data-f="' + field + '" title="Копировать" aria-label="Копировать: ' + COPY_NAMES[field] + '">⧉</button>';
}

function fieldRow(label, valueHtml, tools) {
  return (
    '<div class="vault-field">' +
    '<span class="vault-label">' + label + '</span>' +
    '<span class="vault-value">' + valueHtml + '</span>' +
    tools +
    '</div>'
  );
}

function cardHtml(entry) {
  var id = entry.id;
  var open = expanded.has(id);
  var html =
    '<div class="vault-card" data-id="' + esc(id) + '">' +
    '<div class="vault-head" data-act="toggle" role="button" tabindex="0" aria-expanded="' + (open ? 'true' : 'false') + '">' +
    '<span class="vault-res">' + esc(entry.resource) + '</span>' +
    '<span class="vault-arrow">' + (open ? '▾' : '▸') + '</span>' +
    '</div>';
  if (open) {
    html += '<div class="vault-body">';
    if (entry.resource) html += fieldRow('Ресурс', esc(entry.resource), copyButton('resource'));
    if (entry.login) html += fieldRow('Логин', esc(entry.login), copyButton('login'));
    if (entry.passwordUnreadable) {
      // An empty field here would read as "no password"; the stored one is only unreadable.
      html += fieldRow('Пароль', '<span class="vault-unreadable">не удаётся расшифровать</span>', '');
    } else if (entry.password) {
      var shown = revealed.has(id);
      html += fieldRow(
        'Пароль',
        shown ? esc(entry.password) : DOTS,
        '<button type="button" class="icon-btn sm" data-act="eye" title="' + (shown ? 'Скрыть' : 'Показать') + '" aria-label="' +
          (shown ? 'Скрыть пароль' : 'Показать пароль') + '">' +
          (shown ? '🙈' : '👁') + '</button>' +
          copyButton('password')
      );
    }
    if (entry.comment) html += '<div class="vault-comment">' + esc(entry.comment) + '</div>';
    html +=
      '<div class="vault-actions">' +
      '<button type="button" class="mini-btn" data-act="edit">✎ Изменить</button>' +
      '<button type="button" class="mini-btn" data-act="up" title="Выше" aria-label="Выше">↑</button>' +
      '<button type="button" class="mini-btn" data-act="down" title="Ниже" aria-label="Ниже">↓</button>' +
      '<button type="button" class="mini-btn danger" data-act="del">🗑 Удалить</button>' +
      '</div></div>';
  }
  return html + '</div>';
}

function drawList() {
  if (!isOpen()) return;
  dialog.view = 'list';
  dialog.box.querySelector('.vault').innerHTML =
    '<div class="vault-top">' +
    '<h3>🔑 Пароли</h3>' +
    '<button type="button" class="mini-btn" data-act="add">＋ Добавить</button>' +
    '</div>' +
    '<p class="hint vault-hint">Хранятся локально в базе панели. Доступ к записям = доступ к этому компьютеру.</p>' +
    '<div class="vault-list">' +
    (entries.length
      ? entries.map(cardHtml).join('')
      : '<div class="empty">Записей нет. Нажмите «＋ Добавить».</div>') +
    '</div>';
}

function entryOf(el) {
  var card = el.closest('.vault-card');
  if (!card) return null;
  var id = Number(card.dataset.id);
  return (
    entries.find(function (e) {
      return e.id === id;
    }) || null
  );
}

function onVaultClick(e) {
  var act = e.target.closest('[data-act]');
  if (!act || !isOpen() || !dialog.box.contains(act)) return;
  var what = act.dataset.act;
  if (dialog.view === 'form') return onFormAction(what);
  if (what === 'add') return drawForm(null);
  var entry = entryOf(act);
  if (!entry) return;
  var id = entry.id;
  if (what === 'toggle') {
    if (expanded.has(id)) expanded.delete(id);
    else expanded.add(id);
    drawList();
  } else if (what === 'eye') {
    if (revealed.has(id)) revealed.delete(id);
    else revealed.add(id);
    drawList();
  } else if (what === 'copy') {
    // The password in clear, also while it is shown as dots, as a secret that clipboard
    // histories skip and that leaves the clipboard again after a while.
    var value = String(entry[act.dataset.f] || '');
    (act.dataset.f === 'password' ? app().CopySecretToClipboard(value) : app().CopyToClipboard(value))
      .then(function () {
        toast('Скопировано', 'ok');
      }, errToast());
  } else if (what === 'edit') {
    drawForm(entry);
  } else if (what === 'up' || what === 'down') {
    app()
      .MoveVaultEntry(id, what === 'up' ? -1 : 1)
      .then(reload, errToast());
  } else if (what === 'del') {
    var gen = generation;
    confirm('Удалить запись «' + entry.resource + '»?').then(function (yes) {
      if (gen !== generation) return;
      // The confirmation took the vault's place in the modal layer: draw the vault again.
      var back = showVault();
      if (yes) {
        app()
          .DeleteVaultEntry(id)
          .then(function () {
            return back.then(reload);
          }, errToast());
      }
    });
  }
}

// ---- entry form ----------------------------------------------------------------------------

function drawForm(entry) {
  if (!isOpen()) return;
  dialog.view = 'form';
  dialog.editing = entry;
  var root = dialog.box.querySelector('.vault');
  root.innerHTML =
    '<div class="vault-top">' +
    '<button type="button" class="icon-btn sm" data-act="back" title="Назад" aria-label="Назад">←</button>' +
    '<h3>' + (entry ? 'Изменить запись' : 'Новая запись') + '</h3>' +
    '</div>' +
    '<div class="field"><label class="field-label" for="vaultRes">Ресурс</label>' +
    '<input type="text" id="vaultRes" class="input" placeholder="Например: Личный кабинет ФНС" autocomplete="off"></div>' +
    '<div class="field"><label class="field-label" for="vaultLogin">Логин</label>' +
    '<input type="text" id="vaultLogin" class="input" placeholder="логин / e-mail" autocomplete="off" spellcheck="false"></div>' +
    '<div class="field"><label class="field-label" for="vaultPass">Пароль</label>' +
    '<div class="vault-pass-row">' +
    '<input type="password" id="vaultPass" class="input" placeholder="пароль" autocomplete="new-password" spellcheck="false">' +
    '<button type="button" class="icon-btn sm" data-act="eye-input" title="Показать" aria-label="Показать пароль">👁</button>' +
    '</div>' +
    (entry && entry.passwordUnreadable
      ? '<div class="hint vault-unreadable">Сохранённый пароль не удаётся расшифровать. Оставьте поле пустым, чтобы сохранить его.</div>'
      : '') +
    '</div>' +
    '<div class="field"><label class="field-label" for="vaultComment">Комментарий</label>' +
    '<textarea id="vaultComment" class="input" rows="2" placeholder="заметка (необязательно)"></textarea></div>' +
    '<div class="modal-actions">' +
    '<button type="button" class="btn" data-act="cancel">Отмена</button>' +
    '<button type="button" class="btn primary" data-act="save">Сохранить</button>' +
    '</div>';
  // Values through the properties: no markup is built from them.
  $('vaultRes').value = entry ? entry.resource || '' : '';
  $('vaultLogin').value = entry ? entry.login || '' : '';
  $('vaultPass').value = entry ? entry.password || '' : '';
  $('vaultComment').value = entry ? entry.comment || '' : '';
  $('vaultRes').focus();
}

function onFormAction(what) {
  if (what === 'back' || what === 'cancel') {
    drawList();
    reload();
  } else if (what === 'eye-input') {
    var pass = $('vaultPass');
    pass.type = pass.type === 'password' ? 'text' : 'password';
  } else if (what === 'save') {
    saveForm();
  }
}

function saveForm() {
  var entry = dialog.editing;
  var resource = $('vaultRes').value.trim();
  if (!resource) {
    toast('Укажите ресурс', 'err');
    return;
  }
  var password = $('vaultPass').value;
  var record = {
    id: entry ? entry.id : 0,
    profileId: entry ? entry.profileId : 0,
    resource: resource,
    login: $('vaultLogin').value,
    password: password,
    comment: $('vaultComment').value,
    sortOrder: entry ? entry.sortOrder : 0,
    // With the field left empty the core keeps a stored password it cannot read.
    passwordUnreadable: !!(entry && entry.passwordUnreadable && password === ''),
  };
  var gen = generation;
  app()
    .SaveVaultEntry(record)
    .then(function () {
      if (gen !== generation || !isOpen()) return;
      // The list at once, from what is known: should reading it again fail, the list on
      // screen still works and says it may be out of date.
      drawList();
      return reload();
    }, errToast());
}

// ---- lock dialogs --------------------------------------------------------------------------

// A dialog's promise settles once: with the answer, or with false when the box is closed
// another way (Escape, a click outside, a profile switch). `finish.done` tells a late answer
// from the core that the dialog is already gone.
function settleOnce(m, resolve) {
  function finish(result) {
    if (finish.done) return;
    finish.done = true;
    m.close();
    resolve(result);
  }
  finish.done = false;
  whenClosed(m.box, function () {
    finish(false);
  });
  return finish;
}

// The ask view of the unlock and the removal dialog, with the reset view behind its link.
// `submit(password)` resolves true for the right password; the dialog resolves true once the
// password was accepted or the vault reset, false when cancelled or closed.
function lockDialog(opts) {
  return new Promise(function (resolve) {
    var m = modal('');
    var box = m.box;
    var finish = settleOnce(m, resolve);

    function ask() {
      box.innerHTML =
        '<h3>' + opts.title + '</h3>' +
        (opts.hint ? '<p class="modal-text hint">' + opts.hint + '</p>' : '') +
        '<input type="password" class="input" placeholder="' + opts.placeholder + '" autocomplete="current-password">' +
        '<div class="vault-err"></div>' +
        '<div class="modal-actions">' +
        '<button type="button" class="btn" data-act="cancel">Отмена</button>' +
        '<button type="button" class="btn primary" data-act="ok">' + opts.okLabel + '</button>' +
        '</div>' +
        '<button type="button" class="vault-link" data-act="forgot">' + FORGOT + '</button>';
      var field = box.querySelector('input');
      field.addEventListener('keydown', function (e) {
        if (e.key === 'Enter') {
          e.preventDefault();
          check();
        }
      });
      field.focus();
    }

    function check() {
      var field = box.querySelector('input');
      var password = field.value;
      opts.submit(password).then(
        function (ok) {
          if (ok) return finish(true);
          wrong(field);
        },
        function (e) {
          wrong(field, e);
        }
      );
    }

    // After many wrong passwords the core says how long to wait; that is shown as it is.
    function wrong(field, e) {
      if (finish.done) return;
      var text = String(e || '');
      errLine(box, text.indexOf('слишком много') === 0 ? text.charAt(0).toUpperCase() + text.slice(1) : 'Неверный пароль');
      field.focus();
      field.select();
    }

    function resetView() {
      box.innerHTML =
        '<h3>Сбросить пароль?</h3>' +
        '<p class="modal-text">Все записи в хранилище будут <b>удалены безвозвратно</b>. Защита отключится.</p>' +
        '<div class="modal-actions">' +
        '<button type="button" class="btn" data-act="back">Назад</button>' +
        '<button type="button" class="btn danger" data-act="reset">Сбросить и удалить</button>' +
        '</div>';
    }

    box.addEventListener('click', function (e) {
      var act = e.target.closest('[data-act]');
      if (!act) return;
      var what = act.dataset.act;
      if (what === 'cancel') finish(false);
      else if (what === 'ok') check();
      else if (what === 'forgot') resetView();
      else if (what === 'back') ask();
      else if (what === 'reset') {
        app()
          .ResetVault()
          .then(function () {
            finish(true);
          }, errToast());
      }
    });
    ask();
  });
}

function unlockDialog() {
  return lockDialog({
    title: '🔑 Пароль хранилища',
    placeholder: 'Введите пароль',
    okLabel: 'Открыть',
    submit: function (password) {
      return app()
        .UnlockVault(password)
        .then(function () {
          return true;
        });
    },
  });
}

export function disableDialog() {
  return lockDialog({
    title: 'Отключить защиту',
    hint: 'Введите текущий пароль, чтобы снять защиту. Записи останутся.',
    placeholder: 'Текущий пароль',
    okLabel: 'Отключить',
    submit: function (password) {
      return app()
        .DisableVaultLock(password)
        .then(function () {
          return true;
        });
    },
  });
}

export function setPasswordDialog() {
  return new Promise(function (resolve) {
    var m = modal(
      '<h3>🔑 Пароль на хранилище</h3>' +
        '<p class="modal-text hint">Пароль будет спрашиваться при открытии хранилища. Если забудете — можно только сбросить вместе со всеми записями.</p>' +
        '<input type="password" class="input" data-f="first" placeholder="Новый пароль" autocomplete="new-password">' +
        '<input type="password" class="input" data-f="second" placeholder="Повторите пароль" autocomplete="new-password">' +
        '<div class="vault-err"></div>' +
        '<div class="modal-actions">' +
        '<button type="button" class="btn" data-act="cancel">Отмена</button>' +
        '<button type="button" class="btn primary" data-act="ok">Включить</button>' +
        '</div>'
    );
    var box = m.box;
    var first = box.querySelector('[data-f="first"]');
    var second = box.querySelector('[data-f="second"]');
    var finish = settleOnce(m, resolve);
    function submit() {
      if (!first.value) {
        errLine(box, 'Введите пароль');
        first.focus();
        return;
      }
      if (first.value !== second.value) {
        errLine(box, 'Пароли не совпадают');
        second.focus();
        second.select();
        return;
      }
      app()
        .SetVaultPassword(first.value)
        .then(
          function () {
            finish(true);
          },
          function (e) {
            errLine(box, String(e));
          }
        );
    }
    box.addEventListener('click', function (e) {
      var act = e.target.closest('[data-act]');
      if (!act) return;
      if (act.dataset.act === 'cancel') finish(false);
      else submit();
    });
    second.addEventListener('keydown', function (e) {
      if (e.key === 'Enter') {
        e.preventDefault();
        submit();
      }
    });
    first.focus();
  });
}

// ---- start ---------------------------------------------------------------------------------

export function init() {
  on('vault:changed', function () {
    reload();
  });
}

// Another profile: the open dialog showed the old profile's data, and what was revealed or
// opened there means nothing now.
export function render() {
  generation++;
  if (isOpen()) dialog.close();
  dialog = null;
  entries = [];
  revealed.clear();
  expanded.clear();
}
