#include "host/serve/server.h"

#include <httplib.h>
#ifndef _WIN32
#include <sys/socket.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "core/base/json.h"
#include "core/base/windows_text.h"
#include "host/serve/access.h"

namespace velmora::serve {

namespace {

using httplib::Request;
using httplib::Response;
using HandlerResponse = httplib::Server::HandlerResponse;

constexpr const char* kHost = "127.0.0.1";
constexpr const char* kTokenHeader = "X-Velmora-Token";
// Idle keep-alive connections hold a worker; a short wait lets Stop finish quickly.
constexpr time_t kKeepAliveSeconds = 2;

// Answers of /api/call go out uncompressed. httplib compresses "application/json" (that exact
// type) for any client that offers an encoding, and with brotli offered (httplib's own client,
// Chromium on localhost) it uses brotli's slowest level: a list of a few hundred kilobytes then
// took longer to compress than to read, and on loopback compressing saves nothing.
constexpr const char* kJsonType = "application/json; charset=utf-8";
// The deadlines as iCalendar, for a calendar program to subscribe to.
constexpr const char* kCalendarPath = "/calendar.ics";

void answerError(Response& res, int status, std::string_view text) {
  res.status = status;
  res.set_content(CompactJson(Json{{"error", text}}), kJsonType);
}

// An error answered before the request's body has been read: the rest of the body would be
// taken for the next request on the connection, so the connection ends with this answer.
void refuseUnread(Response& res, int status, std::string_view text) {
  answerError(res, status, text);
  res.set_header("Connection", "close");
}

std::string_view defaultErrorText(int status) {
  switch (status) {
    case 400:
      return "некорректный запрос";
    case 404:
      return "не найдено";
    case 413:
      return "запрос слишком большой";
    case 414:
      return "слишком длинный адрес запроса";
    default:
      return "ошибка обработки запроса";
  }
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Why the last socket call failed, in the system's words.
std::string lastSocketError() {
#ifdef _WIN32
  return windows::ErrorText(static_cast<DWORD>(::WSAGetLastError()));
#else
  return std::generic_category().message(errno);
#endif
}

// Whether a Content-Type header is JSON: "application/json", in any case, with or without
// parameters ("; charset=utf-8").
bool IsJsonContentType(std::string_view header) {
  const std::string_view type = header.substr(0, header.find(';'));
  const auto first = type.find_first_not_of(" \t");
  const auto last = type.find_last_not_of(" \t");
  if (first == std::string_view::npos) return false;
  constexpr std::string_view kJson = "application/json";
  const std::string_view trimmed = type.substr(first, last - first + 1);
  return trimmed.size() == kJson.size() &&
         std::ranges::equal(trimmed, kJson, [](char a, char b) { return asciiLower(a) == b; });
}

// httplib listens with a backlog of five, so a burst of page requests overflows the accept
// queue and connections are reset; the subclass reaches the listening socket to widen it.
class HttpServer final : public httplib::Server {
 public:
  [[nodiscard]] bool WidenBacklog() const { return ::listen(svr_sock_, SOMAXCONN) == 0; }
};

// httplib's default options include SO_REUSEPORT, which lets a second server bind a port
// that is in use and silently share its connections; a taken port must be an error instead.
// On Windows SO_REUSEADDR itself means that (any program may bind over the port and take its
// connections), so there the port is claimed exclusively.
void reuseAddressOnly(socket_t sock) {
#ifdef _WIN32
  BOOL yes = TRUE;
  ::setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
  int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
}

}  // namespace

struct BrowserServer::Impl {
  Impl(ServeOptions o, OperationTable& t, const host::AssetRouter& a, ServeEventSink& e, std::string tok)
      : options(o), ops(t), assets(a), events(e), token(std::move(tok)) {}

  void install();
  HandlerResponse admit(const Request& req, Response& res) const;
  [[nodiscard]] bool authorized(const Request& req) const;
  void handleCall(const Request& req, Response& res, const httplib::ContentReader& reader);
  void handleEvents(Response& res);
  void handleAsset(const Request& req, Response& res) const;
  void handleDownload(const Request& req, Response& res) const;
  void handleCalendar(Response& res);
  void handleCalendarLink(Response& res) const;

  const ServeOptions options;
  OperationTable& ops;
  const host::AssetRouter& assets;
  ServeEventSink& events;
  const std::string token;

  HttpServer http;
  std::thread listener;
  std::atomic<bool> listenEnded{false};
  int port = 0;
};

void BrowserServer::Impl::install() {
  const std::size_t workers = options.workers > 0 ? options.workers : 1;
  http.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  http.set_payload_max_length(options.maxBody);
  http.set_keep_alive_timeout(kKeepAliveSeconds);
  http.set_socket_options(reuseAddressOnly);
  // An answer goes out in two writes (head, then body); with Nagle's algorithm the body then
  // waits for the client's delayed acknowledgement, some 40 ms per call.
  http.set_tcp_nodelay(true);

  http.set_pre_routing_handler([this](const Request& req, Response& res) { return admit(req, res); });
  http.Post("/api/call", [this](const Request& req, Response& res, const httplib::ContentReader& reader) {
    handleCall(req, res, reader);
  });
  http.Get("/api/events", [this](const Request&, Response& res) { handleEvents(res); });
  if (options.downloads)
    http.Get("/download/[0-9a-f]+", [this](const Request& req, Response& res) { handleDownload(req, res); });
  http.Get(kCalendarPath, [this](const Request&, Response& res) { handleCalendar(res); });
  http.Get("/api/calendar-link", [this](const Request&, Response& res) { handleCalendarLink(res); });
  http.Get(".*", [this](const Request& req, Response& res) { handleAsset(req, res); });

  // Answers that httplib makes itself (413, a broken request line, no route) get the same
  // JSON error body as ours; answers that already have a body keep it.
  http.set_error_handler([](const Request&, Response& res) {
    if (res.body.empty() && !res.is_chunked_content_provider_)
      answerError(res, res.status, defaultErrorText(res.status));
  });
  http.set_exception_handler([](const Request&, Response& res, std::exception_ptr) {
    answerError(res, 500, "внутренняя ошибка сервера");
  });
}

HandlerResponse BrowserServer::Impl::admit(const Request& req, Response& res) const {
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Content-Type-Options", "nosniff");

  if (req.get_header_value_count("Host") != 1 || !HostAllowed(req.get_header_value("Host"), port)) {
    refuseUnread(res, 403, "запрещено: запрос к чужому адресу сервера");
    return HandlerResponse::Handled;
  }
  if (req.has_header("Origin") &&
      (req.get_header_value_count("Origin") != 1 || !OriginAllowed(req.get_header_value("Origin"), port))) {
    refuseUnread(res, 403, "запрещено: запрос со страницы другого сайта");
    return HandlerResponse::Handled;
  }

  // A calendar program subscribed to the deadlines can send neither the header nor the
  // page's cookie, so the token comes in the address; nothing else is answered to it there.
  if (req.path == kCalendarPath) {
    if (!req.has_param("token") || req.get_param_value_count("token") != 1 ||
        !TokenMatches(req.get_param_value("token"), token)) {
      refuseUnread(res, 401, "нет доступа: неверный или отсутствующий токен");
      return HandlerResponse::Handled;
    }
    return HandlerResponse::Unhandled;
  }

  // Opening the address with ?token= hands the token to the page as a cookie; the redirect
  // takes the token out of the address bar and the history.
  if (req.method == "GET" && req.has_param("token")) {
    if (!TokenMatches(req.get_param_value("token"), token)) {
      refuseUnread(res, 401, "нет доступа: неверный токен");
      return HandlerResponse::Handled;
    }
    res.set_header("Set-Cookie", TokenCookieName(port) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
    res.set_redirect("/", 303);
    return HandlerResponse::Handled;
  }

  if ((req.path.starts_with("/api/") || req.path.starts_with(Downloads::kPrefix) ||
       host::AssetRouter::IsTemplatePath(req.path)) &&
      !authorized(req)) {
    refuseUnread(res, 401, "нет доступа: неверный или отсутствующий токен");
    return HandlerResponse::Handled;
  }
  return HandlerResponse::Unhandled;
}

bool BrowserServer::Impl::authorized(const Request& req) const {
  if (req.has_header(kTokenHeader) && TokenMatches(req.get_header_value(kTokenHeader), token)) return true;
  const std::string cookie = TokenCookieName(port);
  for (std::size_t i = 0, n = req.get_header_value_count("Cookie"); i < n; ++i) {
    const std::string header = req.get_header_value("Cookie", i);
    if (const auto value = CookieValue(header, cookie); value && TokenMatches(*value, token)) return true;
  }
  return false;
}

void BrowserServer::Impl::handleCall(const Request& req, Response& res, const httplib::ContentReader& reader) {
  // Refused before the body is read: httplib would take a multipart body apart for a
  // different kind of reader.
  if (!IsJsonContentType(req.get_header_value("Content-Type")))
    return refuseUnread(res, 415, "неподдерживаемый тип содержимого: ожидается application/json");
  std::string body;
  bool tooLarge = false;
  const bool read = reader([&](const char* data, std::size_t length) {
    if (body.size() + length > options.maxBody) {
      tooLarge = true;
      return false;
    }
    body.append(data, length);
    return true;
  });
  if (tooLarge || res.status == 413) return refuseUnread(res, 413, defaultErrorText(413));
  if (!read) return refuseUnread(res, 400, "не удалось прочитать запрос");

  const auto request = ParseJson(body);
  if (!request) return answerError(res, 400, "некорректный JSON запроса: " + request.error().message);
  if (!request->is_object()) return answerError(res, 400, "запрос должен быть объектом JSON");
  const auto op = request->find("op");
  if (op == request->end() || !op->is_string())
    return answerError(res, 400, "в запросе нет имени операции (строка \"op\")");
  Json args = Json::array();
  if (const auto it = request->find("args"); it != request->end() && !it->is_null()) {
    if (!it->is_array()) return answerError(res, 400, "аргументы операции (\"args\") должны быть списком");
    args = *it;
  }

  Result<std::string> result;
  try {
    result = ops.Call(op->get_ref<const std::string&>(), args);
  } catch (const std::exception& e) {
    return answerError(res, 500, std::string("внутренняя ошибка: ") + e.what());
  }
  if (!result) return answerError(res, 422, result.error().message);
  // The result is JSON text already (a few megabytes for the largest lists); it is wrapped in
  // place, not parsed and written again, and handed to the response without a copy
  // (set_content copies; the largest lists leave room for the wrapping).
  result->insert(0, "{\"result\":");
  result->push_back('}');
  res.status = 200;
  res.body = std::move(*result);
  res.set_header("Content-Type", kJsonType);
}

void BrowserServer::Impl::handleEvents(Response& res) {
  auto subscribed = events.Subscribe();
  if (!subscribed) return answerError(res, 503, subscribed.error().message);
  std::shared_ptr<EventStream> stream = std::move(*subscribed);
  // The exact type "text/event-stream" keeps httplib from compressing the stream, which
  // would hold frames back in the compressor.
  res.set_chunked_content_provider(
      "text/event-stream",
      [stream, keepAlive = options.keepAlive, greeted = false](std::size_t, httplib::DataSink& sink) mutable {
        std::string chunk;
        if (!greeted) {
          greeted = true;
          chunk = "retry: 3000\n: connected\n\n";
        } else {
          auto next = stream->Next(keepAlive);
          if (!next) return false;  // dropped by the sink, or the server is stopping
          chunk = next->empty() ? std::string(": keep-alive\n\n") : std::move(*next);
        }
        return sink.write(chunk.data(), chunk.size());
      },
      [this, stream](bool) { events.Unsubscribe(stream); });
}

void BrowserServer::Impl::handleAsset(const Request& req, Response& res) const {
  ServedFile file = assets.Serve(req.path);
  res.status = file.status;
  if (!file.attachmentName.empty()) res.set_header("Content-Disposition", host::ContentDisposition(file.attachmentName));
  const std::string type = file.contentType.empty() ? "application/octet-stream" : file.contentType;
  if (file.status != 200 || file.body.empty()) {
    res.set_content(std::move(file.body), type);
    return;
  }
  // Sent as it is, through a provider of known length, which httplib never compresses: a text
  // body set directly it compresses with brotli at its slowest level on every request, 50 to
  // 130 ms for one of the page's scripts, which on loopback only delays the page.
  auto body = std::make_shared<const std::string>(std::move(file.body));
  res.set_content_provider(body->size(), type,
                           [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(body->data() + offset, length);
                           });
}

void BrowserServer::Impl::handleCalendar(Response& res) {
  Result<std::string> answer;
  try {
    answer = ops.Call("TracksIcs", Json::array());
  } catch (const std::exception& e) {
    return answerError(res, 500, std::string("внутренняя ошибка: ") + e.what());
  }
  if (!answer) return answerError(res, 500, answer.error().message);
  const auto text = ParseJson(*answer);
  if (!text || !text->is_string()) return answerError(res, 500, "календарь сроков не получен");
  res.status = 200;
  res.set_content(text->get<std::string>(), "text/calendar; charset=utf-8");
}

// The subscription address for the page to show: the page itself never sees the token (its
// cookie is HttpOnly), and this answer goes only to a request that carries it.
void BrowserServer::Impl::handleCalendarLink(Response& res) const {
  res.status = 200;
  res.set_content(CompactJson(Json{{"result", "http://127.0.0.1:" + std::to_string(port) + std::string(kCalendarPath) +
                                                  "?token=" + token}}),
                  kJsonType);
}

void BrowserServer::Impl::handleDownload(const Request& req, Response& res) const {
  auto file = options.downloads->Take(std::string_view(req.path).substr(Downloads::kPrefix.size()));
  if (!file) return answerError(res, 404, defaultErrorText(404));
  res.status = 200;
  res.set_header("Content-Disposition", host::ContentDisposition(file->name));
  res.set_content(std::move(file->body), "application/octet-stream");
}

BrowserServer::BrowserServer(ServeOptions options, OperationTable& ops, const host::AssetRouter& assets,
                             ServeEventSink& events, std::string token)
    : impl_(std::make_unique<Impl>(options, ops, assets, events, std::move(token))) {
  impl_->install();
}

BrowserServer::~BrowserServer() {
  Stop();
}

Result<int> BrowserServer::Start() {
  Impl& s = *impl_;
  if (s.listener.joinable()) return Fail("сервер уже запущен");
  if (s.options.port < 0 || s.options.port > 65535)
    return Fail("неверный порт: " + std::to_string(s.options.port));
  if (s.options.port > 0) {
    if (!s.http.bind_to_port(kHost, s.options.port))
      return Fail("не удалось открыть порт 127.0.0.1:" + std::to_string(s.options.port) + ": " +
                  lastSocketError());
    s.port = s.options.port;
  } else {
    const int bound = s.http.bind_to_any_port(kHost);
    if (bound <= 0)
      return Fail("не удалось открыть свободный порт на 127.0.0.1: " +
                  lastSocketError());
    s.port = bound;
  }
  if (!s.http.WidenBacklog())
    return Fail("не удалось открыть порт 127.0.0.1:" + std::to_string(s.port) + ": " +
                lastSocketError());
  s.events.Open();
  s.listenEnded = false;
  s.listener = std::thread([&s] {
    s.http.listen_after_bind();
    s.listenEnded = true;
  });
  return s.port;
}

void BrowserServer::Stop() {
  Impl& s = *impl_;
  if (!s.listener.joinable()) return;
  s.events.CloseAll();
  // httplib's stop() does nothing until the accept loop has begun; wait for it (or for the
  // loop to have ended on its own) so that the join below cannot hang.
  while (!s.http.is_running() && !s.listenEnded) std::this_thread::yield();
  s.http.stop();
  s.listener.join();
}

int BrowserServer::port() const {
  return impl_->port;
}

std::string BrowserServer::Url() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?token=" + impl_->token;
}

}  // namespace velmora::serve
