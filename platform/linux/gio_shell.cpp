/*
 * Opens targets with the desktop's default handler and starts programs, both through GLib. Open
 * has uriOf turn its target into a URI before the launch, while Start builds an argument array for
 * g_spawn_async. Both copy the text of a GError into the returned failure before freeing it.
 */
#include "platform/linux/gio_shell.h"

#include <gio/gio.h>

#include <fmt/format.h>

namespace velmora::linux_platform {

namespace {

std::string quoted(const std::string& text) {
  gchar* escaped = g_strescape(text.c_str(), nullptr);
  std::string out = "\"" + std::string(escaped) + "\"";
  g_free(escaped);
  return out;
}

// A target with a scheme of two letters or more is an address; anything else a path.
std::string uriOf(const std::string& target) {
  if (gchar* scheme = g_uri_parse_scheme(target.c_str())) {
    // "C:notes" parses with the one-letter scheme "C" and so goes on as a path, while "mailto:"
    // has six letters and its target is returned unchanged.
    const bool address = std::string_view(scheme).size() > 1;
    g_free(scheme);
    if (address) return target;
  }
  GFile* file = g_file_new_for_path(target.c_str());
  gchar* uri = g_file_get_uri(file);
  std::string out = uri ? uri : target;
  g_free(uri);
  g_object_unref(file);
  return out;
}

}  // namespace

Status GioShell::Open(const std::string& target) {
  if (target.empty()) return Fail("не удалось открыть " + quoted(target) + ": пустой адрес");
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uriOf(target).c_str(), nullptr, &error)) {
    std::string reason = error ? error->message : "неизвестная ошибка";
    if (error) g_error_free(error);
    return Fail("не удалось открыть " + quoted(target) + ": " + reason);
  }
  return {};
}

Status GioShell::Start(const std::string& program, const std::vector<std::string>& args) {
  // The array borrows the strings of program and args, which outlive the call; GLib finds its end
  // by the null pushed last.
  std::vector<gchar*> argv;
  argv.push_back(const_cast<gchar*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<gchar*>(a.c_str()));
  argv.push_back(nullptr);
  GError* error = nullptr;
  // Without DO_NOT_REAP_CHILD GLib detaches the program, so no zombie is left behind.
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                              G_SPAWN_STDERR_TO_DEV_NULL);
  if (!g_spawn_async(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, nullptr, &error)) {
    std::string reason = error ? error->message : "неизвестная ошибка";
    if (error) g_error_free(error);
    return Fail(fmt::format("не удалось запустить {}: {}", quoted(program), reason));
  }
  return {};
}

}  // namespace velmora::linux_platform
