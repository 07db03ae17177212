// The update service's source over HTTPS (HttpsGet).

#include <fmt/format.h>

#include <memory>

#include "core/app/update.h"
#include "core/base/https_get.h"

namespace velmora {

namespace {

// The address as the installation set it, refused unless it is a well-formed https URL.
Status checkAddress(const std::string& address) {
  const auto scheme = UrlScheme(address);
  if (!scheme) return Fail(scheme.error().wrap("неверный адрес службы обновлений"));
  if (*scheme != "https") return Fail("адрес службы обновлений должен начинаться с https://");
  return Ok();
}

// Fetches the service's document anew on each call, holding only its options. The address is
// checked at fetch time, so constructing a source never refuses a bad one.
class CurlUpdateSource final : public UpdateSource {
 public:
  explicit CurlUpdateSource(UpdateOptions options) : options_(std::move(options)) {}

  Result<std::string> FetchLatest() override {
    // Tested first, so that a missing address is reported as no service rather than as a malformed
    // URL.
    if (options_.URL.empty()) return Fail(std::string(kNoUpdateService));
    VELMORA_TRY(checkAddress(options_.URL));
    auto got = HttpsGet(options_.URL, {options_.CABundle, options_.Timeout, kUpdateMaxBody});
    if (!got) return Fail(got.error().wrap("служба обновлений"));
    // The status goes before the length: an overlong error page is reported by its HTTP code. Any
    // code but 200 fails, other 2xx ones included.
    if (got->Status != 200) return Fail(fmt::format("служба обновлений: HTTP {}", got->Status));
    if (got->TooLong) return Fail(fmt::format("служба обновлений: ответ длиннее {} байт", kUpdateMaxBody));
    return std::move(got->Body);
  }

 private:
  UpdateOptions options_;
};

}  // namespace

std::unique_ptr<UpdateSource> NewUpdateSource(UpdateOptions options) {
  return std::make_unique<CurlUpdateSource>(std::move(options));
}

}  // namespace velmora
