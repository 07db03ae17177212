/*
 * Builds CSV text: CsvLine escapes each cell through CsvCell and joins them.
 */
#include "core/base/csv.h"

namespace velmora {

std::string CsvCell(std::string_view text) {
  std::string cell;
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) cell = "'";
  cell += text;
  // Tested after the apostrophe is added, so both rules can apply: =a;b becomes "'=a;b" with its
  // quotes.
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

}  // namespace velmora
