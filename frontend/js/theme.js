// The page's colour scheme. Applied by the shell at start from the stored settings, before the
// settings tab is first opened, and by the settings tab when it is chosen or saved.

var THEMES = ['dark', 'light', 'gold', 'emerald', 'sunset'];

// The stored key, or the default for one this page does not know.
export function themeKey(key) {
  return THEMES.indexOf(key) >= 0 ? key : 'dark';
}

export function applyTheme(key) {
  var theme = themeKey(key);
  document.body.setAttribute('data-theme', theme);
  // Native controls (menus, scroll bars, date inputs) follow the scheme of the root.
  document.documentElement.style.colorScheme = theme === 'light' ? 'light' : 'dark';
}
