#include "host/gtk/webkit_tuning.h"

#include <filesystem>
#include <string>

#include "platform/linux/own_environment.h"

namespace velmora::gtk {

namespace {

// The first of the kernel's render nodes (one per GPU), or "none".
std::string firstRenderNode() {
  std::error_code error;
  for (int n = 128; n < 192; ++n) {
    const std::string node = "/dev/dri/renderD" + std::to_string(n);
    if (std::filesystem::exists(node, error)) return node;
  }
  return "none";
}

}  // namespace

void SetWebKitEnvironment(bool light) {
  using linux_platform::SetOwnVariable;
  SetOwnVariable("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  if (!light) return;
  // WebKit's watch over the whole system's memory reads /proc/meminfo every few seconds from a
  // thread of this process all day long, only to tell the page to drop caches this panel does
  // not keep (WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR=0 turns it back on).
  SetOwnVariable("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1");
  // The page's scripts run in the JavaScript engine's interpreter and first compiler only. At
  // start its optimizing compiler only ever compiled a few of the engine's own promise
  // functions, and its code and data held 3 MiB of the web process for as long as the panel
  // runs; the large lists draw a few per cent slower without it.
  SetOwnVariable("JSC_useDFGJIT", "0");
  // This process draws nothing with OpenGL: GTK's widgets and the web view are painted in
  // software (the view composites nothing on the GPU), and the web process loads a GL driver
  // of its own. Yet GTK asks GLX for its visuals when it opens the display, and WebKit asks
  // EGL for the GPU's render node to hand to the web process. Either loads the system's GL
  // driver, which on Debian maps LLVM too: 25 MiB of this process, 17 MiB of the panel's whole
  // (the web process maps the same files). GTK is told not to use GL, and WebKit is given the
  // render node as it would find it on a machine with one GPU ("none" where there is no GPU).
  SetOwnVariable("GDK_GL", "disable");
  SetOwnVariable("WEBKIT_WEB_RENDER_DEVICE_FILE", firstRenderNode().c_str());
}

void ApplyLightFootprint(WebKitWebContext* context) {
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
}

void ApplyLightFootprint(WebKitSettings* settings, bool developerExtras) {
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_enable_media(settings, FALSE);
  webkit_settings_set_enable_mediasource(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, FALSE);
  webkit_settings_set_enable_webrtc(settings, FALSE);
  webkit_settings_set_enable_html5_database(settings, FALSE);
  webkit_settings_set_enable_html5_local_storage(settings, FALSE);
  webkit_settings_set_enable_site_specific_quirks(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, developerExtras);
}

}  // namespace velmora::gtk
