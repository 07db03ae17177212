// HttpsGet through WinHTTP, Windows' own HTTP client: its TLS and the system's certificate
// store, so certificates are checked as every Windows program checks them.
#include <windows.h>
#include <winhttp.h>

#include <fmt/format.h>

#include <chrono>
#include <memory>

#include "core/base/https_get.h"
#include "core/base/windows_text.h"

namespace velmora {

namespace {

struct HandleCloser {
  void operator()(HINTERNET h) const { WinHttpCloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Call this straight after the failed function: another Windows call in between may replace the
// thread's error code.
std::string lastError() {
  const DWORD code = GetLastError();
  if (code == ERROR_WINHTTP_TIMEOUT) return "время ожидания ответа истекло";
  // The texts for WinHTTP's own codes are stored in winhttp.dll, not among the system messages.
  return windows::ErrorText(code, GetModuleHandleW(L"winhttp.dll"));
}

struct Parts {
  INTERNET_SCHEME scheme = 0;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;  // with the query
};

Result<Parts> crack(const std::string& url) {
  const std::wstring wide = windows::Widen(url);
  URL_COMPONENTS c{};
  c.dwStructSize = sizeof c;
  // A length of -1 with a null pointer asks WinHTTP to point at each part inside the given text
  // instead of copying it.
  c.dwSchemeLength = c.dwHostNameLength = c.dwUrlPathLength = c.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (wide.empty() || !WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &c)) return Fail(lastError());
  Parts p;
  p.scheme = c.nScheme;
  // The pointers lead into wide and are not NUL-terminated, so each part is copied by its length
  // before wide goes away.
  p.host.assign(c.lpszHostName, c.dwHostNameLength);
  p.port = c.nPort;
  p.path.assign(c.lpszUrlPath, c.dwUrlPathLength);
  p.path.append(c.lpszExtraInfo, c.dwExtraInfoLength);
  if (p.path.empty()) p.path = L"/";
  if (p.host.empty()) return Fail("в адресе нет имени сервера");
  return p;
}

}  // namespace

Result<HttpsAnswer> HttpsGet(const std::string& url, const HttpsGetOptions& options) {
  // WinHTTP trusts the system's store only; a file of authorities would need a chain check of
  // our own on every redirect. Refused rather than trusted less.
  if (!options.CABundle.empty()) return Fail("отдельный файл корневых сертификатов в Windows не поддерживается");
  auto parts = crack(url);
  if (!parts) return Fail(parts.error());
  // The redirect policy below only forbids going from https to http, so the first address has to
  // be https for the whole chain to be.
  if (parts->scheme != INTERNET_SCHEME_HTTPS) return Fail("поддерживается только https");

  const auto deadline = std::chrono::steady_clock::now() + options.Timeout;
  const std::wstring agent = windows::Widen(std::string("Velmora/") + VELMORA_VERSION);
  // The session, connection and request are declared in this order so that they close in reverse,
  // each child handle before its parent.
  Handle session(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0));
  // Automatic proxy discovery is not accepted by older Windows versions; the second attempt uses
  // the default proxy settings.
  if (!session) session.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                          WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return Fail(lastError());
  const int ms = static_cast<int>(options.Timeout.count());
  // The four limits apply separately to name resolution, connecting, sending and receiving. The
  // deadline above is measured across all of them and checked before each read of the body.
  WinHttpSetTimeouts(session.get(), ms, ms, ms, ms);
  // Redirects only to https, at most 10, as on Linux; compressed bodies unpacked.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  // Set on the session before the request is opened, because handles created later inherit its
  // options.
  WinHttpSetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  DWORD maxRedirects = 10;
  WinHttpSetOption(session.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &maxRedirects, sizeof maxRedirects);
  DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_ALL;
  WinHttpSetOption(session.get(), WINHTTP_OPTION_DECOMPRESSION, &decompression, sizeof decompression);

  Handle connection(WinHttpConnect(session.get(), parts->host.c_str(), parts->port, 0));
  if (!connection) return Fail(lastError());
  // WINHTTP_FLAG_SECURE is what turns on TLS; the port alone does not.
  Handle request(WinHttpOpenRequest(connection.get(), L"GET", parts->path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                    WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (!request) return Fail(lastError());
  // No SECURITY_FLAG_IGNORE_*: the certificate, its chain and the host name are always checked.
  if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(request.get(), nullptr))
    return Fail(lastError());

  HttpsAnswer answer;
  DWORD status = 0;
  DWORD size = sizeof status;
  // The number flag makes WinHTTP store the status as a DWORD instead of text, so size must be
  // that of a DWORD.
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return Fail(lastError());
  answer.Status = static_cast<long>(status);
  char buf[16384];
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) return Fail("время ожидания ответа истекло");
    DWORD got = 0;
    if (!WinHttpReadData(request.get(), buf, sizeof buf, &got)) return Fail(lastError());
    // A successful read of zero bytes marks the end of the body.
    if (got == 0) break;
    // The body never exceeds MaxBody, so the subtraction cannot wrap. With a limit of 100 and 90
    // bytes held, a read of 20 adds the first 10 and sets TooLong; a body of exactly 100 bytes is
    // not too long.
    if (got > options.MaxBody - answer.Body.size()) {
      answer.Body.append(buf, options.MaxBody - answer.Body.size());
      answer.TooLong = true;
      break;
    }
    answer.Body.append(buf, got);
  }
  return answer;
}

Result<std::string> UrlScheme(const std::string& url) {
  const auto colon = url.find(':');
  auto parts = crack(url);
  // crack() judges whether the address is well formed; the scheme is then cut from the original
  // text, since WinHTTP reports it only as a number.
  if (!parts || colon == std::string::npos) return Fail(parts ? std::string("неверный адрес") : parts.error().message);
  std::string scheme = url.substr(0, colon);
  for (auto& c : scheme)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return scheme;
}

Result<std::string> HttpsUrl(const std::string& host, int port, const std::string& path) {
  // These characters would end the host or change its meaning: a slash starts the path, a colon
  // the port, and @ turns what precedes it into user information. The colon also rules out IPv6
  // literals.
  if (host.empty() || host.find_first_of("/?#@:\\ ") != std::string::npos)
    return Fail("недопустимое имя сервера");
  if (port < 0 || port > 65535) return Fail("недопустимый порт");
  // The leading slash separates the path from the host or port; ? and # would begin a query or
  // fragment.
  if (path.empty() || path[0] != '/' || path.find_first_of("?# ") != std::string::npos)
    return Fail("недопустимый путь");
  std::string url = "https://" + host;
  if (port > 0) url += ":" + std::to_string(port);
  return url + path;
}

}  // namespace velmora
