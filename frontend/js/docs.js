// Documents tab (key "docs"): awaited documents with their checklists. The shell calls `init`
// once at start and `render` when the profile changes (main.js has the contract).

export function init() {}

export function render() {}
