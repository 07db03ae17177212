// Home tab (key "home"): the quick counterparty check, the templates grid and the chip rows
// of folders, sites and actions (the tiles). The shell calls `init` once at start, `render`
// when the profile changes and `refresh` when the panel is shown; see main.js for the
// contract every tab module keeps.

import { on } from './common.js';

// The templates grid of the current profile.
function renderTemplates() {}

// The chip rows and the tile dialog's result; drawn again whenever the core says they changed.
function renderTiles() {}

export function init() {
  on('tiles:changed', renderTiles);
  renderTiles();
}

export function render() {
  renderTemplates();
  renderTiles();
}

// New scripts may have appeared in the actions folder while the panel was hidden.
export function refresh() {
  renderTiles();
}
