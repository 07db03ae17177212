// Settings tab (key "settings"). `init` wires the controls and ends with `load`; `load` reads
// the settings and applies the stored theme (the shell calls it again after the config file is
// reread); `applyTheme` switches the page's colour scheme.
//
// Most controls take effect only with "Сохранить настройки"; the tab order, the vault lock and
// the calendar update act at once.

import { $, app, errToast, esc, on, toast } from './common.js';
import { TAB_LABELS, applyTabOrder } from './tabbar.js';
import { disableDialog, setPasswordDialog } from './vault.js';
// The production calendar from a file, for workstations without the network.
import { importCalendarFile } from './calendar.js';

var THEMES = ['dark', 'light', 'gold', 'emerald', 'sunset'];

var tabOrder = []; // the current tab order, stored as soon as it changes

export function applyTheme(key) {
  var theme = THEMES.indexOf(key) >= 0 ? key : 'dark';
  document.body.setAttribute('data-theme', theme);
  // Native controls (menus, scroll bars, date inputs) follow the scheme of the root.
  document.documentElement.style.colorScheme = theme === 'light' ? 'light' : 'dark';
}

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

function drawCalendar(years, currentYearOk) {
  var el = $('calStatus');
  if (!currentYearOk) {
    el.innerHTML =
      '<span class="cal-warn">⚠ календарь на ' + new Date().getFullYear() +
      ' год не загружен — действует правило пн–пт</span>';
    return;
  }
  var list = Array.isArray(years) ? years : [];
  el.textContent = list.length ? 'загружены годы: ' + list.join(', ') : 'нет данных';
}

function drawTabOrder() {
  var last = tabOrder.length - 1;
  $('tabOrderList').innerHTML = tabOrder
    .map(function (key, i) {
      return (
        '<div class="tab-order-row" data-i="' + i + '">' +
        '<span class="tab-order-label">' + esc(TAB_LABELS[key] || key) + '</span>' +
        '<button type="button" class="icon-btn" data-act="up" title="Выше"' + (i === 0 ? ' disabled' : '') + '>↑</button>' +
        '<button type="button" class="icon-btn" data-act="down" title="Ниже"' + (i === last ? ' disabled' : '') + '>↓</button>' +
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
      $('setTheme').value = THEMES.indexOf(view.theme) >= 0 ? view.theme : 'dark';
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
      $('dataDir').textContent = 'Данные: ' + (view.dataDir || '');
      drawCalendar(view.calendarYears, view.currentYearOk);
      app()
        .VaultLockEnabled()
        .then(
          function (locked) {
            $('setVaultLock').checked = !!locked;
          },
          function () {}
        );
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
        drawCalendar(view.years, view.currentYearOk);
        toast('Календарь обновлён', 'ok');
      },
      errToast()
    )
    .then(function () {
      b.textContent = 'Обновить';
    });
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
    if (view) drawCalendar(view.years, view.currentYearOk);
  });
  return load();
}
