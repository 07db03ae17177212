// Settings tab (key "settings"). `init` wires the controls and ends with `load`; `load` reads
// the settings and applies the stored theme (the shell calls it again after the config file is
// reread).
//
// Most controls take effect only with "Сохранить настройки" (the daily backup switch too); the
// tab order, the vault lock, the calendar update and the backup buttons act at once.

import { $, app, errToast, esc, fmtDate, on, takeDownload, toast } from './common.js';
import { initSettings as initScreening } from './screening.js';
import { TAB_LABELS, applyTabOrder } from './tabbar.js';
import { applyTheme, themeKey } from './theme.js';
import { ask } from './ui.js';
import { disableDialog, setPasswordDialog } from './vault.js';
// The production calendar from a file, for workstations without the network.
import { importCalendarFile } from './calendar.js';

var tabOrder = []; // the current tab order, stored as soon as it changes

function rowOf(el) {
  return el.closest('.set-row');
}

// Only the edge mode can hide the edge tab; a hidden tab has no position to choose.
function syncTabControls() {
  var edge = $('setTabOpen').value === 'edge';
  var hide = $('setTabHide');
  if (!edge) hide.checked = false;
  hide.disabled = !edge;
  rowOf(hide).classList.toggle('set-row-off', !edge);
  var posOff = edge && hide.checked;
  var pos = $('setTabPos');
  pos.disabled = posOff;
  rowOf(pos).classList.toggle('set-row-off', posOff);
}

// The primary monitor first; a stored id that names no present monitor (one unplugged) leaves
// that entry selected, so that saving moves the panel to the primary monitor.
function fillMonitors(monitors, stored) {
  var sel = $('setMonitor');
  var list = Array.isArray(monitors) ? monitors : [];
  sel.innerHTML =
    '<option value="">Основной (по умолчанию)</option>' +
    list
      .map(function (m) {
        return '<option value="' + esc(m.id) + '">' + esc(m.label) + '</option>';
      })
      .join('');
  var present = list.some(function (m) {
    return m.id === stored;
  });
  sel.value = present ? stored : '';
}

function drawCalendar(years, currentYearOk, provisionalYears) {
  var el = $('calStatus');
  var list = Array.isArray(years) ? years : [];
  var provisional = Array.isArray(provisionalYears) ? provisionalYears : [];
  var html = list.length ? esc('загружены годы: ' + list.join(', ')) : 'нет данных';
  if (!currentYearOk && provisional.indexOf(new Date().getFullYear()) < 0) {
    html +=
      '<br><span class="cal-warn">⚠ календарь на ' + new Date().getFullYear() +
      ' год не загружен — действует правило пн–пт</span>';
  }
  provisional.forEach(function (y) {
    html +=
      '<br><span class="cal-warn">⚠ календарь на ' + esc(y) +
      ' год предварительный: праздники по ТК РФ, переносы ещё не утверждены</span>';
  });
  el.innerHTML = html;
}

function drawTabOrder() {
  var last = tabOrder.length - 1;
  $('tabOrderList').innerHTML = tabOrder
    .map(function (key, i) {
      return (
        '<div class="tab-order-row" data-i="' + i + '">' +
        '<span class="tab-order-label">' + esc(TAB_LABELS[key] || key) + '</span>' +
        '<button type="button" class="icon-btn" data-act="up" title="Выше" aria-label="Выше"' + (i === 0 ? ' disabled' : '') + '>↑</button>' +
        '<button type="button" class="icon-btn" data-act="down" title="Ниже" aria-label="Ниже"' + (i === last ? ' disabled' : '') + '>↓</button>' +
        '</div>'
      );
    })
    .join('');
}

function moveTab(i, step) {
  var j = i + step;
  if (i < 0 || j < 0 || j >= tabOrder.length) return;
  var key = tabOrder[i];
  tabOrder[i] = tabOrder[j];
  tabOrder[j] = key;
  applyTabOrder(tabOrder);
  app().SetTabOrder(tabOrder.slice()).catch(errToast());
  drawTabOrder();
}

export function load() {
  return app()
    .GetSettings()
    .then(function (view) {
      view = view || {};
      $('setTheme').value = themeKey(view.theme);
      $('setTabOpen').value = view.tabOpen || 'edge';
      if (!$('setTabOpen').value) $('setTabOpen').value = 'edge';
      $('setTabPos').value = view.tabPos || 'center';
      if (!$('setTabPos').value) $('setTabPos').value = 'center';
      $('setTabHide').checked = !!view.tabHidden;
      syncTabControls();
      $('setHotkey').value = view.hotkey || '';
      fillMonitors(view.monitors, view.monitorId || '');
      $('setSide').value = view.panelSide === 'left' ? 'left' : 'right';
      // The real autostart entry, not the stored flag: the two differ when the entry was
      // removed or added outside the program.
      $('setAutostart').checked = !!view.autostartActual;
      $('setCalAuto').checked = !!view.calendarAutoUpdate;
      $('setAutoBackup').checked = view.autoBackup !== false;
      $('dataDir').textContent = 'Данные: ' + (view.dataDir || '');
      drawCalendar(view.calendarYears, view.currentYearOk, view.provisionalYears);
      drawUpdateChannel(view.updates);
      $('setVaultLockMinutes').value = String(view.vaultLockMinutes || 5);
      if (!$('setVaultLockMinutes').value) $('setVaultLockMinutes').value = '5';
      drawVaultLock();
      tabOrder = Array.isArray(view.tabOrder) ? view.tabOrder.slice() : [];
      drawTabOrder();
      applyTheme(view.theme);
    }, errToast('Настройки: '));
}

function save() {
  var record = {
    theme: $('setTheme').value,
    tabOpen: $('setTabOpen').value,
    tabPos: $('setTabPos').value,
    tabHidden: $('setTabHide').checked,
    hotkey: $('setHotkey').value.trim(),
    autostart: $('setAutostart').checked,
    calendarAutoUpdate: $('setCalAuto').checked,
    autoBackup: $('setAutoBackup').checked,
    vaultLockMinutes: Number($('setVaultLockMinutes').value) || 5,
    monitorId: $('setMonitor').value,
    panelSide: $('setSide').value,
    tabOrder: tabOrder.slice(),
  };
  app()
    .SaveSettings(record)
    .then(function () {
      applyTheme(record.theme);
      toast('Настройки сохранены', 'ok');
      return load(); // shows the values as the core repaired them
    }, errToast());
}

// The lock switch follows the core, not the last click: a reset from the vault's own prompt
// removes the lock too ("vault:changed").
function drawVaultLock() {
  return app()
    .VaultLockEnabled()
    .then(
      function (locked) {
        $('setVaultLock').checked = !!locked;
      },
      function () {}
    );
}

function onVaultLock() {
  var sw = $('setVaultLock');
  if (sw.checked) {
    setPasswordDialog().then(function (set) {
      sw.checked = set;
      if (set) toast('Защита хранилища включена', 'ok');
    });
  } else {
    disableDialog().then(function (removed) {
      sw.checked = !removed;
      if (removed) toast('Защита хранилища отключена', 'ok');
    });
  }
}

function updateCalendar() {
  var b = $('btnCalUpdate');
  b.textContent = '…';
  app()
    .UpdateCalendarNow()
    .then(
      function (view) {
        view = view || {};
        drawCalendar(view.years, view.currentYearOk, view.provisionalYears);
        toast('Календарь обновлён', 'ok');
      },
      errToast()
    )
    .then(function () {
      b.textContent = 'Обновить';
    });
}

// Where updates come from: a program the system's packages installed is updated with them,
// and a copy without an update service has nothing to ask.
var UPDATE_CHANNEL_TEXT = {
  packages: 'обновления устанавливаются вместе с пакетами системы (apt)',
  none: 'служба обновлений не настроена',
};

function drawUpdateChannel(channel) {
  var text = UPDATE_CHANNEL_TEXT[channel];
  $('btnCheckUpdate').hidden = !!text;
  if (text) $('updateStatus').textContent = text;
}

function checkUpdate() {
  var b = $('btnCheckUpdate');
  var box = $('updateBox');
  b.disabled = true;
  b.textContent = '…';
  box.hidden = true;
  box.innerHTML = '';
  app()
    .CheckUpdate()
    .then(
      function (info) {
        info = info || {};
        if (info.newer) {
          $('updateStatus').textContent = 'доступно обновление';
          var html = '<div class="update-title">Доступна версия ' + esc(info.latest_version) + '</div>';
          if (info.changelog) html += '<div class="update-log">' + esc(info.changelog) + '</div>';
          // A link the user follows opens in the system's browser (the window never navigates);
          // only web addresses are offered.
          if (info.download_url && /^https?:\/\//i.test(info.download_url)) {
            html +=
              '<a class="btn primary update-download" href="' + esc(info.download_url) +
              '" target="_blank" rel="noopener noreferrer">Скачать</a>';
          }
          box.innerHTML = html;
          box.hidden = false;
        } else {
          $('updateStatus').textContent = 'у вас последняя версия';
          toast('У вас последняя версия', 'ok');
        }
      },
      function (e) {
        $('updateStatus').textContent = 'не удалось проверить обновления';
        errToast()(e);
      }
    )
    .then(function () {
      b.disabled = false;
      b.textContent = 'Проверить обновления';
    });
}

// ---- backups --------------------------------------------------------------------------------

var BACKUP_KINDS = { auto: 'ежедневная', 'before-restore': 'до восстановления' };

// "YYYY-MM-DD HH:MM:SS" as "DD.MM.YYYY HH:MM" (24-hour clock).
function backupWhen(created) {
  var m = /^(\d{4}-\d{2}-\d{2})[ T](\d{2}):(\d{2})/.exec(String(created || ''));
  return m ? fmtDate(m[1]) + ' ' + m[2] + ':' + m[3] : String(created || '—');
}

function backupSize(bytes) {
  var n = Number(bytes) || 0;
  if (n < 1024) return n + ' Б';
  if (n < 1024 * 1024) return (n / 1024).toFixed(0) + ' КБ';
  return (n / 1024 / 1024).toFixed(1).replace('.', ',') + ' МБ';
}

var backups = []; // as last listed, newest first

function drawBackups() {
  var el = $('backupList');
  if (!backups.length) {
    el.innerHTML = '<div class="backup-empty">копий пока нет</div>';
    return;
  }
  el.innerHTML = backups
    .map(function (b, i) {
      var kind = BACKUP_KINDS[b.kind];
      return (
        '<div class="backup-row" data-i="' + i + '" title="' + esc(b.path) + '">' +
        '<span class="backup-when">' + esc(backupWhen(b.created)) +
        (kind ? '<span class="backup-kind">' + esc(kind) + '</span>' : '') + '</span>' +
        '<span class="backup-size">' + esc(backupSize(b.size)) + '</span>' +
        '<button type="button" class="btn sm" data-act="restore">Восстановить</button>' +
        '</div>'
      );
    })
    .join('');
}

function loadBackups() {
  return app()
    .ListBackups()
    .then(function (list) {
      backups = Array.isArray(list) ? list : [];
      drawBackups();
    }, errToast('Резервные копии: '));
}

// Runs a backup call with its button showing that it works; the button is free again after.
function busy(button, call) {
  var label = button.textContent;
  button.disabled = true;
  button.textContent = '…';
  return call().then(
    function (value) {
      button.disabled = false;
      button.textContent = label;
      return value;
    },
    function (e) {
      button.disabled = false;
      button.textContent = label;
      throw e;
    }
  );
}

function backupNow() {
  busy($('btnBackupNow'), function () {
    return app().BackupNow();
  }).then(function () {
    toast('Резервная копия создана', 'ok');
    loadBackups();
  }, errToast());
}

// Asks before the data is replaced; resolves true when the user confirmed.
function confirmRestore(backup) {
  return ask(
    'Восстановить из копии?',
    '<p class="modal-text">Все данные панели будут заменены копией от ' + esc(backupWhen(backup.created)) +
      '. Текущие данные перед этим сохраняются отдельной копией в папке backups.</p>' +
      (backup.vaultLocked
        ? '<p class="backup-note">Хранилище паролей в этой копии защищено паролем хранилища: ' +
          'на любом компьютере и под любой учётной записью пароли откроются с этим паролем.</p>'
        : '<p class="backup-note">Ключ хранилища паролей в копию не входит: он хранится в системе, ' +
          'отдельно от данных. Если восстановить копию под другой учётной записью или на другом ' +
          'компьютере, пароли из хранилища останутся нечитаемыми.</p>'),
    'Восстановить',
    true
  );
}

function restore(backup, button) {
  return confirmRestore(backup).then(function (ok) {
    if (!ok) return;
    return busy(button, function () {
      return app().RestoreBackup(backup.path);
    }).then(function () {
      toast('Данные восстановлены из копии', 'ok');
      // The other tabs redraw on the core's events; the settings are read again here.
      load();
      loadBackups();
    }, errToast());
  });
}

function exportBackup() {
  busy($('btnBackupExport'), function () {
    return app().ExportBackup();
  }).then(function (shown) {
    if (!shown) return; // cancelled
    if (takeDownload(shown)) toast('Резервная копия сохраняется', 'ok');
    else toast('Резервная копия сохранена: ' + shown, 'ok');
  }, errToast());
}

function importBackup() {
  var button = $('btnBackupImport');
  busy(button, function () {
    return app().ImportBackup();
  }).then(function (picked) {
    if (picked && picked.path) return restore(picked, button);
  }, errToast());
}

function initBackups() {
  $('btnBackupNow').addEventListener('click', backupNow);
  $('btnBackupExport').addEventListener('click', exportBackup);
  $('btnBackupImport').addEventListener('click', importBackup);
  $('backupList').addEventListener('click', function (e) {
    var b = e.target.closest('button[data-act="restore"]');
    if (!b || b.disabled) return;
    var backup = backups[Number(b.closest('.backup-row').dataset.i)];
    if (backup) restore(backup, b);
  });
  loadBackups();
}

export function init() {
  $('setTheme').addEventListener('change', function () {
    applyTheme($('setTheme').value); // a preview until saved; the next load puts back the stored one
  });
  $('setTabOpen').addEventListener('change', syncTabControls);
  $('setTabHide').addEventListener('change', syncTabControls);
  $('setVaultLock').addEventListener('change', onVaultLock);
  $('btnCalUpdate').addEventListener('click', updateCalendar);
  $('btnCalFile').addEventListener('click', importCalendarFile);
  $('btnCheckUpdate').addEventListener('click', checkUpdate);
  $('btnSaveSettings').addEventListener('click', save);
  $('tabOrderList').addEventListener('click', function (e) {
    var b = e.target.closest('button[data-act]');
    if (!b || b.disabled) return;
    var row = b.closest('.tab-order-row');
    moveTab(Number(row.dataset.i), b.dataset.act === 'up' ? -1 : 1);
  });
  on('calendar:changed', function (view) {
    if (view) drawCalendar(view.years, view.currentYearOk, view.provisionalYears);
  });
  on('vault:changed', drawVaultLock);
  initBackups();
  initScreening();
  return load();
}
