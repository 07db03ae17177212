#pragma once
// Bringing GTK up on the desktop, and the one message box the program shows on its own.

#include <string>

namespace velmora::gtk {

// Opens the display: Xlib made safe for the shell's threads (before any other X call), and
// only GTK's X11 backend (the panel places itself with X11 calls). Main thread, once, after
// SetWebKitEnvironment (webkit_tuning.h). False when no display can be opened.
bool OpenDisplay();

// A modal message box with an information icon, an OK button and `title` as caption, kept
// above other windows; returns when it is closed. Main thread, after OpenDisplay.
void ShowMessageBox(const std::string& title, const std::string& text);

}  // namespace velmora::gtk
