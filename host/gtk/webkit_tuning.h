#pragma once
// The WebKit settings of a panel that stays open all day: one local page, no network
// content, so every cache and every engine the page does not use is left off.

#include <webkit2/webkit2.h>

namespace velmora::gtk {

// No memory or disk cache (the page is served from memory anyway).
void ApplyLightFootprint(WebKitWebContext* context);
// Software rendering (no GPU process or compositor surfaces for a page of plain boxes and
// text), no back-forward page cache, and no WebGL, Web Audio, media, WebRTC, databases or
// local storage. `developerExtras` turns the inspector on.
void ApplyLightFootprint(WebKitSettings* settings, bool developerExtras);

}  // namespace velmora::gtk
