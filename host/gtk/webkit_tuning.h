#pragma once
// The WebKit settings of a panel that stays open all day: one local page, no network
// content, so every cache and every engine the page does not use is left off.

#include <webkit2/webkit2.h>

namespace velmora::gtk {

// The environment GTK, WebKit and its JavaScript engine read as they start: WebKit's DMA-BUF
// renderer off (it fails on X servers without GPU buffers, such as Xvfb and many remote
// desktops), and with `light` the panel's own settings (webkit_tuning.cpp gives the reasons).
// A value the user set wins, and the programs the panel starts do not inherit these
// (own_environment.h). Call before GTK starts and before any other thread exists: it changes
// the environment.
void SetWebKitEnvironment(bool light);

// The document browser's small caches. Not the document viewer's none: without a memory
// cache, every module the page preloads at start is fetched and parsed a second time when it
// is imported, which held its first call back by 20 to 40 ms, for no memory saved.
void ApplyLightFootprint(WebKitWebContext* context);
// Software rendering (no GPU process or compositor surfaces for a page of plain boxes and
// text), no back-forward page cache, and no WebGL, Web Audio, media, WebRTC, databases or
// local storage. `developerExtras` turns the inspector on.
void ApplyLightFootprint(WebKitSettings* settings, bool developerExtras);

}  // namespace velmora::gtk
