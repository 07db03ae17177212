// WebView2.h includes <EventToken.h>, as the Windows SDK spells it; mingw-w64 ships the same
// declarations (EventRegistrationToken) as <eventtoken.h>, and its file names are lower case.
#pragma once
#include <eventtoken.h>
