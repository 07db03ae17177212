#pragma once
// The days off that the Labour Code itself fixes (article 112), for a year the calendar holds no
// decree for yet: the non-working public holidays, and the move of a holiday that falls on a
// Saturday or Sunday to the next working day. The New Year holidays are never moved here: only
// the yearly decree says where their weekend days go, and so do any other moves it makes.

#include "core/calendar/calendar_file.h"

namespace velmora::calendar {

// The year's Monday-to-Friday days off by the Code alone, in date order; no worked weekends.
YearData LabourCodeYear(int year);

}  // namespace velmora::calendar
