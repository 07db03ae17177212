// The tab bar: which tab is shown, the tabs' labels and their stored order.

export const TAB_LABELS = {
  home: 'Главная',
  deadlines: 'Сроки',
  docs: 'Документы',
  requisites: 'Реквизиты',
  notepad: 'Блокнот',
  settings: 'Настройки ⚙',
};

function tabBar() {
  return document.querySelector('nav.tabs');
}

export function switchTab(key) {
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

// Shows the tab whose button is clicked; installed once by the shell.
export function wireTabBar() {
  tabBar().addEventListener('click', function (e) {
    var b = e.target.closest('.tab');
    if (b && b.dataset.tab) switchTab(b.dataset.tab);
  });
}
