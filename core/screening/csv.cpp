#include "core/screening/csv.h"

#include "core/base/text.h"
#include "core/screening/cp1251.h"

namespace velmora::screening {

std::string CsvCell(std::string_view text) {
  std::string cell;
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' || text[0] == '\t' ||
                        text[0] == '\r'))
    cell = "'";
  cell += text;
  if (cell.find_first_of(";\"\r\n") == std::string::npos) return cell;
  std::string out = "\"";
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string CsvLine(const std::vector<std::string>& cells) {
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ';';
    out += CsvCell(cells[i]);
  }
  out += "\r\n";
  return out;
}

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
    if (!blank) rows.push_back(std::move(row));
    row.clear();
    any = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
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
  if (any || !cell.empty() || !row.empty()) endRow();
  return rows;
}

}  // namespace velmora::screening
