// Requisites tab (key "requisites"): the companies' requisites book in Russian and English.
// The shell calls `init` once at start and `render` when the profile changes (main.js has
// the contract).

export function init() {}

export function render() {}
