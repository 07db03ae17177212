#pragma once
// The officer's CSV files: the clients to watch (read) and the journal and batch reports
// (written), ";"-separated as Russian spreadsheet programs write them.
//
// Thread contract: plain functions without shared state; any thread.

#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace velmora::screening {

// A cell as written: quoted when it holds ";", a quote, CR or LF; and a text a spreadsheet
// would take for a formula (beginning with =, +, -, @, a tab or CR) gets a leading apostrophe,
// so a name from a list file or a query cannot run as a formula when the report is opened.
std::string CsvCell(std::string_view text);

// One line of cells, ended by CR LF.
std::string CsvLine(const std::vector<std::string>& cells);

// The rows of a ";"-separated file in UTF-8 (with or without a byte order mark) or, when it
// is not valid UTF-8, windows-1251. Quoted cells may hold ";", doubled quotes and line breaks.
// Blank lines are skipped.
std::vector<std::vector<std::string>> ReadCsv(std::string_view bytes);

}  // namespace velmora::screening
