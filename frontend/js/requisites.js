// Requisites tab (key "requisites"): the companies' requisites book in Russian and English.
// The shell calls `requisites.init` at start and `requisites.render` when the profile changes.
(function () {
  'use strict';

  var V = (window.Velmora = window.Velmora || {});

  V.requisites = { init: function () {}, render: function () {} };
})();
