#pragma once
// The log category of this library ("platform"); it reaches the program's log
// file through the root category once logging is set up.

namespace log4cpp { class Category; }

log4cpp::Category &platformLog();
