// The online service's XML form of a year document, which officers often save instead of the
// JSON one: <calendar year="2027"><holidays>…</holidays><days><day d="01.01" t="1" h="1"/>…</days>
// </calendar>.
#include <expat.h>
#include <fmt/format.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "core/base/date.h"
#include "core/base/text.h"
#include "core/calendar/xmlcalendar.h"

namespace velmora {

namespace {

class DocumentReader {
 public:
  explicit DocumentReader(XML_Parser parser) : parser_(parser) {}

  static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attrs) {
    static_cast<DocumentReader*>(self)->start(name, attrs);
  }
  static void XMLCALL onEnd(void* self, const XML_Char* /*name*/) { --static_cast<DocumentReader*>(self)->depth_; }

  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] std::optional<int> year() const { return year_; }
  // What the document said of each day it listed, and which days it listed.
  DocumentDays days{};
  std::array<bool, calendar::kDayKeySlots> listed{};

 private:
  static const char* attr(const XML_Char** attrs, const char* name) {
    for (int i = 0; attrs[i]; i += 2)
      if (std::strcmp(attrs[i], name) == 0) return attrs[i + 1];
    return nullptr;
  }

  void fail(const std::string& what) {
    if (!error_.empty()) return;
    error_ = fmt::format("строка {}: {}", XML_GetCurrentLineNumber(parser_), what);
    XML_StopParser(parser_, XML_FALSE);
  }

  void start(const char* name, const XML_Char** attrs) {
    const int depth = depth_++;
    if (depth == 0) {
      if (std::strcmp(name, "calendar") != 0) return fail(fmt::format("корневой элемент <{}>, ожидается <calendar>", name));
      const char* text = attr(attrs, "year");
      if (!text) return fail("у <calendar> нет атрибута year");
      const auto year = calendar::ParseYear(Trim(text));
      if (!year) return fail("год " + Quote(text) + " не разобран");
      if (*year < 1900 || *year > 2999) return fail(fmt::format("в файле указан год {} вне 1900-2999", *year));
      year_ = *year;
      return;
    }
    inDays_ = depth == 1 ? std::strcmp(name, "days") == 0 : inDays_;
    if (depth != 2 || !inDays_ || std::strcmp(name, "day") != 0) return;  // titles and the like
    const char* key = attr(attrs, "d");
    const char* type = attr(attrs, "t");
    if (!key) return fail("у <day> нет атрибута d");
    if (!type) return fail(fmt::format("у <day d=\"{}\"> нет атрибута t", key));
    const auto slot = calendar::DayKeyIndex(key);
    if (!slot || !validIn(key)) return fail("день " + Quote(key) + " не разобран, ожидается ММ.ДД");
    const std::string_view t = type;
    DocumentDay said;
    if (t == "1")
      said = DocumentDay::off;
    else if (t == "2")
      said = DocumentDay::shortened;
    else if (t == "3")
      said = DocumentDay::none;
    else
      return fail(fmt::format("у дня {} неизвестный тип t=\"{}\", ожидается 1, 2 или 3", key, type));
    days[static_cast<std::size_t>(*slot)] = said;
    listed[static_cast<std::size_t>(*slot)] = true;
  }

  // Whether the key names a date of the document's year (29 February only in a leap year).
  bool validIn(std::string_view key) const {
    const auto month = static_cast<unsigned>((key[0] - '0') * 10 + (key[1] - '0'));
    const auto day = static_cast<unsigned>((key[3] - '0') * 10 + (key[4] - '0'));
    return day <= DaysInMonth(year_.value_or(2000), month);
  }

  XML_Parser parser_;
  int depth_ = 0;
  bool inDays_ = false;
  std::optional<int> year_;
  std::string error_;
};

}  // namespace

Result<XMLCalendarYear> ParseXMLCalendarXml(std::string_view text) {
  if (text.size() > INT_MAX) return Fail("файл слишком большой");
  // UTF-8 unless the declaration says otherwise; no entity definitions are read (no DTD).
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (!parser) return Fail("нет памяти для разбора XML");
  DocumentReader reader(parser);
  XML_SetUserData(parser, &reader);
  XML_SetElementHandler(parser, &DocumentReader::onStart, &DocumentReader::onEnd);
  const auto status = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
  std::string error = reader.error();
  if (error.empty() && status != XML_STATUS_OK)
    error = fmt::format("строка {}: XML не разобран: {}", XML_GetCurrentLineNumber(parser),
                        XML_ErrorString(XML_GetErrorCode(parser)));
  XML_ParserFree(parser);
  if (!error.empty()) return Fail(error);
  if (!reader.year()) return Fail("в файле не указан год");
  const int year = *reader.year();

  // Saturdays and Sundays the document does not list stay days off, as in the JSON form, which
  // lists them all.
  DocumentDays days = reader.days;
  for (const Date& date : DaysOfYear(year)) {
    const auto slot = static_cast<std::size_t>(
        calendar::DaySlot(static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day())));
    if (IsWeekend(date) && !reader.listed[slot]) days[slot] = DocumentDay::off;
  }
  return YearFromDocumentDays(days, year);
}

}  // namespace velmora
