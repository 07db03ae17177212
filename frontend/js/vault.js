// The password vault: the dialog behind the key button of the profile bar (#btnVault), which
// `init` wires. The shell calls `init` once at start (main.js has the contract); a `render`
// added here is called when the profile changes.

export function init() {}
