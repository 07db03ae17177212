// Settings tab (key "settings"). `init` ends with `load`; `load` reads the settings and
// applies the stored theme; `applyTheme` switches the page's colour scheme.
(function () {
  'use strict';

  var V = (window.Velmora = window.Velmora || {});

  var THEMES = ['dark', 'light', 'gold', 'emerald', 'sunset'];

  function applyTheme(key) {
    var theme = THEMES.indexOf(key) >= 0 ? key : 'dark';
    document.body.setAttribute('data-theme', theme);
    // Native controls (menus, scroll bars, date inputs) follow the scheme of the root.
    document.documentElement.style.colorScheme = theme === 'light' ? 'light' : 'dark';
  }

  function load() {
    return V.app()
      .GetSettings()
      .then(
        function (view) {
          applyTheme(view ? view.theme : '');
        },
        function (e) {
          V.toast('Настройки: ' + e, 'err');
        }
      );
  }

  V.settings = {
    init: function () {
      return load();
    },
    load: load,
    applyTheme: applyTheme,
  };
})();
