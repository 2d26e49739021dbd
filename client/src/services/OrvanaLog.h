#pragma once
// The client's log category: every window and dialog of the program logs
// here (the base library's set-up writes it to "<program folder>/log").

namespace log4cpp { class Category; }

log4cpp::Category &OrvanaLog();
