#pragma once
// The page's font list on Linux.
//
// The page's own list names Windows' UI fonts first, and families a Linux desktop may lack.
// WebKitGTK asks fontconfig for each family it comes to, once per size and weight in use, and
// a family that is not installed costs as much as one that is: at start that held the page's
// scripts back by tens of milliseconds. The Linux window therefore puts its own list over the
// page's (a user style sheet outranks it), of the installed families only.

#include <functional>
#include <string>

namespace velmora::gtk {

// The user style sheet that sets the page's fonts, naming of the system families those
// `installed` answers true for: Inter (the text), Noto Sans and DejaVu Sans (the text where
// Inter is missing, and the marks it lacks), Noto Color Emoji (the icons of buttons and
// cards). The program's own "Velmora Symbols" and the generic sans-serif are always named.
std::string PageFontStyleSheet(const std::function<bool(const std::string&)>& installed);

// Whether fontconfig knows a font of the family.
bool FontFamilyInstalled(const std::string& family);

}  // namespace velmora::gtk
