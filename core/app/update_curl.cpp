// The libcurl source of the update service.

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>

#include "core/app/update.h"
#include "core/base/https_get.h"

namespace velmora {

namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// The address as the installation set it, refused unless it is a well-formed https URL.
Status checkAddress(const std::string& address) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url)
    return Fail(std::string("неверный адрес службы обновлений: ") + curl_url_strerror(CURLUE_OUT_OF_MEMORY));
  if (const CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0); rc != CURLUE_OK)
    return Fail(std::string("неверный адрес службы обновлений: ") + curl_url_strerror(rc));
  char* scheme = nullptr;
  const bool https = curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                     std::string_view(scheme) == "https";
  curl_free(scheme);
  if (!https) return Fail("адрес службы обновлений должен начинаться с https://");
  return Ok();
}

class CurlUpdateSource final : public UpdateSource {
 public:
  explicit CurlUpdateSource(UpdateOptions options) : options_(std::move(options)) {}

  Result<std::string> FetchLatest() override {
    if (options_.URL.empty()) return Fail(std::string(kNoUpdateService));
    VELMORA_TRY(checkAddress(options_.URL));
    auto got = HttpsGet(options_.URL, {options_.CABundle, options_.Timeout, kUpdateMaxBody});
    if (!got) return Fail(got.error().wrap("служба обновлений"));
    if (got->Status != 200) return Fail(fmt::format("служба обновлений: HTTP {}", got->Status));
    if (got->TooLong) return Fail(fmt::format("служба обновлений: ответ длиннее {} байт", kUpdateMaxBody));
    return std::move(got->Body);
  }

 private:
  HttpsLibrary library_;
  UpdateOptions options_;
};

}  // namespace

std::unique_ptr<UpdateSource> NewUpdateSource(UpdateOptions options) {
  return std::make_unique<CurlUpdateSource>(std::move(options));
}

}  // namespace velmora
