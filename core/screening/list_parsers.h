#pragma once
// The three list files: the Перечень of organisations and persons linked to extremism or
// terrorism, the МВК's freezing decisions and the UN Security Council's consolidated list.
// Elements are read by name, wherever they sit in their record; unknown ones are passed over.
//
// Thread contract: plain functions without shared state; any thread.

#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/screening/subject.h"

namespace velmora::screening {

// The file's bytes (an XML file or a .zip holding one) parsed whole; the kind is told by the
// root element. Errors name the line and the element: "строка 1, элемент «html»: это не файл
// перечня ...", or the XML parser's or the archive's reason.
Result<Edition> ParseListFile(std::string bytes);

// A date of a list file as YYYY-MM-DD: "2015-03-27", "2015-03-27-04:00", "2015-03-27T10:00:00"
// and "27.03.2015" are read; anything else gives "".
std::string NormalizeDate(std::string_view text);

// The series and number of an identity document as compared: ASCII letters (upper case) and
// digits only, so "45 06 123456" and "4506-123456" are one key.
std::string DocumentKey(std::string_view text);

}  // namespace velmora::screening
