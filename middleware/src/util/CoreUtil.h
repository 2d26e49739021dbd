#pragma once
// Small services shared inside the core library: the library's own log
// category, the narrow/wide conversions and the record of a libcurl failure
// that GetSystemError reports.

#include <string>

namespace log4cpp { class Category; }

// The log category "kelvane"; usable from any thread at any time.
log4cpp::Category &KelvaneLog();

// Narrow texts of the core are UTF-8 (converted by the text library). Bytes
// that are not valid UTF-8 are reported on the "kelvane" category and turned
// into U+FFFD, so no text is dropped.
std::wstring StringToWString(const std::string &text);
std::string WStringToString(const std::wstring &text);

// Records a libcurl result code as the calling thread's last system error;
// the next GetSystemError on this thread reports its text and clears it.
void SetLastCurlError(int curlCode);
