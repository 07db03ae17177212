#pragma once
// Bringing GTK up on the desktop, and the one message box the program shows on its own.

#include <string>

namespace velmora::gtk {

// Prepares the process for GTK and WebKit and opens the display: Xlib made safe for the
// shell's threads (before any other X call), only the X11 backend
// (the panel places itself with X11 calls), and WebKit's DMA-BUF renderer off unless the
// user chose otherwise with WEBKIT_DISABLE_DMABUF_RENDERER (it fails on X servers without
// GPU buffers, such as Xvfb and many remote desktops). WebKit's watch over the whole system's
// memory is off too unless the user turns it on with WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR=0:
// it reads /proc/meminfo every few seconds from a thread of this process all day long, only
// to tell the page to drop caches this panel does not keep (its cache model keeps none).
// Call once on the main thread before
// any other thread starts (it changes the environment). False when no display can be opened.
bool OpenDisplay();

// A modal message box with an information icon, an OK button and `title` as caption, kept
// above other windows; returns when it is closed. Main thread, after OpenDisplay.
void ShowMessageBox(const std::string& title, const std::string& text);

}  // namespace velmora::gtk
