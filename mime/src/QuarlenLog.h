#pragma once
// The MIME library's log category "quarlen": the one place it is made. Timing
// and diagnostic lines of the parser and the composer go there at debug level;
// never a message text or a file's content.

namespace log4cpp { class Category; }

namespace quarlen {

// Usable from any thread at any time; writes nowhere until the program sets
// its log up.
log4cpp::Category &QuarlenLog();

} // namespace quarlen
