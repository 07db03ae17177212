// The tab bar: which tab is shown, the tabs' labels and their stored order.

export const TAB_LABELS = {
  home: 'Главная',
  deadlines: 'Сроки',
  docs: 'Документы',
  requisites: 'Реквизиты',
  notepad: 'Блокнот',
  settings: 'Настройки ⚙',
};

var onShown = function () {}; // the shell's: starts a tab's parts when it is first shown

function tabBar() {
  return document.querySelector('nav.tabs');
}

function tabs() {
  return Array.prototype.slice.call(tabBar().querySelectorAll('.tab'));
}

// The bar is one stop for Tab: only the shown tab is in the focus order (the arrows move
// between them).
export function switchTab(key) {
  tabs().forEach(function (b) {
    var on = b.dataset.tab === key;
    b.classList.toggle('active', on);
    b.setAttribute('aria-selected', on ? 'true' : 'false');
    b.tabIndex = on ? 0 : -1;
  });
  document.querySelectorAll('#content > .tab-page').forEach(function (s) {
    s.classList.toggle('active', s.id === 'tab-' + key);
  });
  onShown(key);
}

// The key of the tab shown.
export function shownTab() {
  var shown = tabBar().querySelector('.tab.active');
  return shown ? shown.dataset.tab : 'home';
}

// Roles and ties between each tab and its page, for a screen reader.
function markTabs() {
  tabs().forEach(function (b) {
    var page = document.getElementById('tab-' + b.dataset.tab);
    b.setAttribute('role', 'tab');
    b.id = 'tabBtn-' + b.dataset.tab;
    if (!page) return;
    b.setAttribute('aria-controls', page.id);
    page.setAttribute('role', 'tabpanel');
    page.setAttribute('aria-labelledby', b.id);
  });
  switchTab(shownTab());
}

function onTabKey(e) {
  var list = tabs();
  var at = list.indexOf(e.target);
  if (at < 0) return;
  var next = -1;
  if (e.key === 'ArrowRight' || e.key === 'ArrowDown') next = (at + 1) % list.length;
  else if (e.key === 'ArrowLeft' || e.key === 'ArrowUp') next = (at - 1 + list.length) % list.length;
  else if (e.key === 'Home') next = 0;
  else if (e.key === 'End') next = list.length - 1;
  if (next < 0) return;
  e.preventDefault();
  switchTab(list[next].dataset.tab);
  list[next].focus();
}

// Moves the button of each listed key to the end, in list order; unlisted buttons stay in
// front in their previous order.
export function applyTabOrder(order) {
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

// Shows the tab whose button is clicked; installed once by the shell. `shown(key)` is called
// whenever a tab is shown, the first one included.
export function wireTabBar(shown) {
  onShown = shown;
  markTabs();
  tabBar().addEventListener('click', function (e) {
    var b = e.target.closest('.tab');
    if (b && b.dataset.tab) switchTab(b.dataset.tab);
  });
  tabBar().addEventListener('keydown', onTabKey);
}
