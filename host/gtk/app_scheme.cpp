/*
 * Answers the page's requests for the app scheme. Each request goes through onRequest, which turns
 * the address into a path and picks one of two ways: a direct answer on the calling thread, or a
 * pool task that reads the file and posts the answer back to the main thread. Both ways, and the
 * 404s, end in finish, which builds the WebKit response. A Scheme object, handed to WebKit at
 * registration, carries the router and the pool to each request.
 */
#include "host/gtk/app_scheme.h"

#include <memory>
#include <string>
#include <utility>

#include "host/common/asset_router.h"
#include "host/gtk/app_uri.h"
#include "host/gtk/main_thread.h"

namespace velmora::gtk {

namespace {

struct Scheme {
  // A reference to the host's pointer, not a copy of it: a router set after registration is seen
  // by the next request.
  const host::AssetRouter* const& router;  // the host's, set before its main loop runs
  host::WorkerPool& pool;
};

void finish(WebKitURISchemeRequest* request, ServedFile file) {
  // The body moves to the heap so that the GBytes can use its buffer without copying; the free
  // function deletes the string when the last reference to the bytes goes.
  auto* body = new std::string(std::move(file.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(file.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, file.contentType.c_str());
  if (!file.attachmentName.empty()) {
    // A template dragged out of the page is fetched as a file under its own name.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Disposition",
                                host::ContentDisposition(file.attachmentName).c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  }
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop only the references made here; the request keeps what it still needs to send the
  // body.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

ServedFile notFound() { return ServedFile{404, "text/plain; charset=utf-8", "не найдено"}; }

void onRequest(WebKitURISchemeRequest* request, gpointer data) {
  const auto& scheme = *static_cast<Scheme*>(data);
  auto path = AppPathOf(webkit_uri_scheme_request_get_uri(request));
  if (!path || !scheme.router) return finish(request, notFound());
  if (!host::AssetRouter::IsTemplatePath(*path)) return finish(request, scheme.router->Serve(*path));

  // Template files come from the disk: read them off the main thread.
  g_object_ref(request);
  // The task copies the router pointer and takes the path by value, since onRequest has returned
  // by the time it runs. The extra reference keeps the request alive until then.
  const bool queued = scheme.pool.Post([router = scheme.router, request, path = std::move(*path)] {
    // The worker only carries the request pointer along; answering it and dropping the reference
    // happen on the main thread.
    PostToMain([request, file = router->Serve(path)]() mutable {
      finish(request, std::move(file));
      g_object_unref(request);
    });
  });
  // No task will run, so the request is answered and its extra reference dropped here.
  if (!queued) {
    finish(request, notFound());
    g_object_unref(request);
  }
}

}  // namespace

void RegisterAppScheme(WebKitWebContext* context, const host::AssetRouter* const& router, host::WorkerPool& pool) {
  const std::string scheme(kAppScheme);
  // WebKit owns the Scheme from here on and deletes it through the last argument.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), onRequest, new Scheme{router, pool},
                                         [](gpointer data) { delete static_cast<Scheme*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

}  // namespace velmora::gtk
