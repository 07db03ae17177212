#pragma once
// The officer's client files, ";"-separated as Russian spreadsheet programs write them; the
// reports are written with core/base/csv.h.
//
// Thread contract: plain functions without shared state; any thread.

#include <string>
#include <string_view>
#include <vector>

#include "core/base/csv.h"
#include "core/base/result.h"

namespace velmora::screening {

// The rows of a ";"-separated file in UTF-8 (with or without a byte order mark) or, when it
// is not valid UTF-8, windows-1251. Quoted cells may hold ";", doubled quotes and line breaks.
// Blank lines are skipped.
std::vector<std::vector<std::string>> ReadCsv(std::string_view bytes);

}  // namespace velmora::screening
