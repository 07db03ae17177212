/*
 * Splits a whole file into rows of trimmed cells, one character at a time, after bringing it to
 * UTF-8; the row and cell being filled carry over between characters until endRow closes both.
 */
#include "core/screening/csv.h"

#include "core/base/text.h"
#include "core/screening/cp1251.h"

namespace velmora::screening {

std::vector<std::vector<std::string>> ReadCsv(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::string text = IsUtf8(bytes) ? std::string(bytes) : Cp1251ToUtf8(bytes);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false, any = false;
  auto endRow = [&] {
    row.push_back(Trim(cell));
    cell.clear();
    bool blank = true;
    for (const auto& c : row)
      if (!c.empty()) blank = false;
    // A line of separators alone, such as ";;", counts as blank too.
    if (!blank) rows.push_back(std::move(row));
    row.clear();
    any = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one: "a""b" gives a"b.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
      continue;
    }
    any = true;
    if (c == '"') quoted = true;
    else if (c == ';') {
      row.push_back(Trim(cell));
      cell.clear();
    } else if (c == '\n') endRow();
    else if (c != '\r') cell += c;
  }
  // Closes a last row that has no line break after it.
  if (any || !cell.empty() || !row.empty()) endRow();
  return rows;
}

}  // namespace velmora::screening
