#include "host/gtk/page_fonts.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace velmora::gtk {

namespace {

std::string quoted(const std::string& family) { return "\"" + family + "\""; }

}  // namespace

std::string PageFontStyleSheet(const std::function<bool(const std::string&)>& installed) {
  std::string list;
  const auto add = [&list](const std::string& family) { list += (list.empty() ? "" : ", ") + family; };
  const auto addInstalled = [&](const std::string& family) {
    if (installed(family)) add(quoted(family));
  };
  // Inter first: the page's metrics are made for it; Noto Sans or DejaVu Sans where it is
  // missing, DejaVu Sans also for the arrows and marks it lacks; then the program's own few
  // symbols no Debian base font has. The emoji font stands before the generic family:
  // WebKitGTK resolves that through fontconfig and loses the emoji behind it.
  addInstalled("Inter");
  addInstalled("Noto Sans");
  addInstalled("DejaVu Sans");
  add(quoted("Velmora Symbols"));
  addInstalled("Noto Color Emoji");
  add("sans-serif");
  return "body { font-family: " + list + " !important; }";
}

bool FontFamilyInstalled(const std::string& family) {
  const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
      FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family.c_str(), nullptr), &FcPatternDestroy);
  const std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                            &FcObjectSetDestroy);
  if (!pattern || !objects) return false;
  const std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(nullptr, pattern.get(), objects.get()),
                                                                      &FcFontSetDestroy);
  return fonts && fonts->nfont > 0;
}

}  // namespace velmora::gtk
