// Home tab (key "home"): the quick counterparty check (`egrul`), the templates grid
// (`templates`) and the chip rows of folders, sites and actions (`tiles`). The shell calls
// these entry points at start and on the core's events; the tab's content is drawn by them.
(function () {
  'use strict';

  var V = (window.Velmora = window.Velmora || {});

  V.templates = { init: function () {}, render: function () {} };
  V.egrul = { init: function () {} };
  // The chip rows and the tile dialog: wired once by init, drawn again by render.
  V.tiles = { init: function () {}, render: function () {} };
})();
