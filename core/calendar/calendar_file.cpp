/*
 * Turns year data and hand marks into JSON text and back. Both kinds of text hold their entries in
 * a top-level "years" object, which yearsOf finds for every decoder of a whole file. DecodeFile
 * and SeedFile stop at the first entry that does not decode, while the lenient decoders keep what
 * they can and report no error. ParseYear and DayKeyIndex decide which names and day keys count.
 */
#include "core/calendar/calendar_file.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace velmora {

void to_json(Json& j, const YearData& y) {
  j = Json::object();
  j["holidays"] = y.Holidays;
  j["workdays"] = y.Workdays;
}

Status FromJson(const Json& j, YearData& y) {
  return ReadFields(j, "holidays", y.Holidays, "workdays", y.Workdays);
}

namespace calendar {

namespace {

// The "years" object of a calendar file; nullptr when there is none (absent or null).
Result<const Json*> yearsOf(const Json& root) {
  // A null pointer is a success meaning no years, distinct from an error, so callers check the
  // result and then the pointer. The pointer leads into `root`, which must outlive it.
  if (root.is_null()) return nullptr;
  if (!root.is_object()) return Fail("ожидается объект, получено: " + std::string(root.type_name()));
  const Json* years = FindKey(root, "years");
  if (!years || years->is_null()) return nullptr;
  if (!years->is_object())
    return Fail("years: ожидается объект, получено: " + std::string(years->type_name()));
  return years;
}

}  // namespace

std::string EncodeFile(const File& file) {
  Json years = Json::object();
  for (const auto& [name, data] : file.Years) years[name] = data;
  Json root = Json::object();
  root["years"] = std::move(years);
  // With the replace handler, invalid UTF-8 in a string becomes the replacement character; the
  // default handler would throw.
  return root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<File> DecodeFile(std::string_view text) {
  auto root = ParseJson(text);
  if (!root) return Fail(root.error());
  auto years = yearsOf(*root);
  if (!years) return Fail(years.error());
  File file;
  if (!*years) return file;
  for (const auto& [name, value] : (*years)->items()) {
    auto data = Decode<YearData>(value);
    // The year's name is added to the error, so the message points to the entry that failed.
    if (!data) return Fail(data.error().wrap("years." + name));
    file.Years[name] = std::move(*data);
  }
  return file;
}

File DecodeFileLenient(std::string_view text) {
  File file;
  auto root = ParseJson(text);
  if (!root) return file;
  auto years = yearsOf(*root);
  if (!years || !*years) return file;
  for (const auto& [name, value] : (*years)->items()) {
    // A year that fails to decode is left out, and the others are still read.
    if (auto data = Decode<YearData>(value)) file.Years[name] = std::move(*data);
  }
  return file;
}

Result<File> SeedFile(const EmbeddedTree& seed) {
  File file;
  for (const auto& entry : seed.files()) {
    std::string_view name = entry.path;
    // The file name becomes the year's name: "2024.json" gives "2024".
    if (name.ends_with(".json")) name.remove_suffix(5);
    auto json = ParseJson(entry.data);
    if (!json) return Fail(json.error().wrap(std::string(entry.path)));
    auto data = Decode<YearData>(*json);
    if (!data) return Fail(data.error().wrap(std::string(entry.path)));
    file.Years[std::string(name)] = std::move(*data);
  }
  return file;
}

bool IsMarkKind(std::string_view kind) { return kind == "holiday" || kind == "work" || kind == "short"; }

std::string EncodeMarks(const MarkFile& marks) {
  Json years = Json::object();
  for (const auto& [year, days] : marks.Years) {
    // Years left without marks are not written, so clearing the last mark of a year also removes
    // its entry.
    if (days.empty()) continue;
    Json entry = Json::object();
    for (const auto& [key, kind] : days) entry[key] = kind;
    years[std::to_string(year)] = std::move(entry);
  }
  Json root = Json::object();
  root["years"] = std::move(years);
  return root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

MarkFile DecodeMarksLenient(std::string_view text) {
  MarkFile marks;
  auto root = ParseJson(text);
  if (!root) return marks;
  auto years = yearsOf(*root);
  if (!years || !*years) return marks;
  for (const auto& [name, value] : (*years)->items()) {
    const auto year = ParseYear(name);
    if (!year || !value.is_object()) continue;
    for (const auto& [key, kind] : value.items()) {
      // The type is tested before get_ref, which throws on a value that is not a string.
      if (!DayKeyIndex(key) || !kind.is_string() || !IsMarkKind(kind.get_ref<const std::string&>())) continue;
      // The year's entry is created only here, so a year with no valid mark does not appear in the
      // result.
      marks.Years[*year][key] = kind.get<std::string>();
    }
  }
  return marks;
}

std::optional<std::int64_t> ParseDecimal(std::string_view text) {
  bool negative = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Digits only from here on: std::from_chars would accept a minus of its own, and "--5" would
  // pass as a number. A lone sign is refused as empty.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for 64 bits is reported through ec and gives nothing, not a clipped value.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

std::optional<int> ParseYear(std::string_view name) {
  const auto value = ParseDecimal(name);
  // The range is checked before the cast, which would otherwise turn a large number into some
  // unrelated year.
  if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*value);
}

// Checks the form and the ranges only, without knowing the year or the month's length: "02.31"
// gets an index, while "2.31" and "13.01" do not. Callers that need a real date must check the day
// against the month as well.
std::optional<int> DayKeyIndex(std::string_view key) {
  if (key.size() != 5 || key[2] != '.') return std::nullopt;
  auto twoDigits = [](std::string_view s) -> int {
    // The -1 for a non-digit falls below the lower bound of both month and day, so the range check
    // refuses it.
    if (s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return -1;
    return (s[0] - '0') * 10 + (s[1] - '0');
  };
  const int month = twoDigits(key.substr(0, 2));
  const int day = twoDigits(key.substr(3, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return DaySlot(static_cast<unsigned>(month), static_cast<unsigned>(day));
}

}  // namespace calendar
}  // namespace velmora
