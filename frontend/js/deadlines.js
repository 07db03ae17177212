// Deadlines tab (key "deadlines"): deadline tracks, the simple reminders below them and the
// read-only production calendar. The shell calls `deadlines.init` at start and
// `deadlines.render` when the profile changes or the panel is shown.
(function () {
  'use strict';

  var V = (window.Velmora = window.Velmora || {});

  V.deadlines = { init: function () {}, render: function () {} };
})();
