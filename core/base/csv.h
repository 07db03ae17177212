#pragma once
// Cells of the CSV files the officer exports (journals, reports): ";"-separated and ended by
// CR LF, as Russian spreadsheet programs write and read them.
//
// Thread contract: plain functions without shared state; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A cell as written: quoted, with inner quotes doubled, when it holds ";", a quote, CR or LF;
// and a text a spreadsheet would take for a formula (beginning with =, +, -, @, a tab or CR)
// gets a leading apostrophe, so a name from a list file or a query cannot run as a formula
// when the file is opened.
std::string CsvCell(std::string_view text);

// One line of cells, ended by CR LF.
std::string CsvLine(const std::vector<std::string>& cells);

}  // namespace velmora
