// The production-calendar file ("calendar-РФ.json"), which people edit by hand: decoding
// never throws nor crashes, a decoded file written out decodes to the same years, and the
// lenient reading keeps exactly the members the strict one accepts.

#include <string>

#include "core/calendar/calendar_file.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  const std::string_view text = fuzz::Text(data, size);

  const calendar::File lenient = calendar::DecodeFileLenient(text);
  const auto strict = calendar::DecodeFile(text);
  if (strict) {
    FUZZ_CHECK(strict->Years == lenient.Years);
    const std::string encoded = calendar::EncodeFile(*strict);
    const auto again = calendar::DecodeFile(encoded);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->Years == strict->Years);
    FUZZ_CHECK(calendar::EncodeFile(*again) == encoded);
  }
  // The lenient reading's years are themselves a valid file.
  const auto rewritten = calendar::DecodeFile(calendar::EncodeFile(lenient));
  FUZZ_CHECK(rewritten.has_value());
  FUZZ_CHECK(rewritten->Years == lenient.Years);

  // The small text readers the file's members go through.
  if (const auto index = calendar::DayKeyIndex(text)) FUZZ_CHECK(*index >= 0 && *index < calendar::kDayKeySlots);
  (void)calendar::ParseYear(text);
  (void)calendar::ParseDecimal(text);
  return 0;
}
