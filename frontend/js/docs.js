// Documents tab (key "docs"): awaited documents with their checklists. The shell calls
// `docs.init` at start and `docs.render` when the profile changes.
(function () {
  'use strict';

  var V = (window.Velmora = window.Velmora || {});

  V.docs = { init: function () {}, render: function () {} };
})();
