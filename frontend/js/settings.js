// Settings tab (key "settings"). `init` ends with `load`; `load` reads the settings and
// applies the stored theme (the shell calls it again after the config file is reread);
// `applyTheme` switches the page's colour scheme.

import { app, errToast } from './common.js';

var THEMES = ['dark', 'light', 'gold', 'emerald', 'sunset'];

export function applyTheme(key) {
  var theme = THEMES.indexOf(key) >= 0 ? key : 'dark';
  document.body.setAttribute('data-theme', theme);
  // Native controls (menus, scroll bars, date inputs) follow the scheme of the root.
  document.documentElement.style.colorScheme = theme === 'light' ? 'light' : 'dark';
}

export function load() {
  return app()
    .GetSettings()
    .then(function (view) {
      applyTheme(view ? view.theme : '');
    }, errToast('Настройки: '));
}

export function init() {
  return load();
}
