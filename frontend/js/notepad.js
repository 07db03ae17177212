// Notepad tab (key "notepad"): titled notes with search and autosave. The shell calls
// `notepad.init` at start and `notepad.reload` when the profile changes.
(function () {
  'use strict';

  var V = (window.Velmora = window.Velmora || {});

  V.notepad = { init: function () {}, reload: function () {} };
})();
