#pragma once
// The pop3 engine's log category, "pop3": the one place it is made. (The
// scoped entries of CLogWapper belong to the core and keep its category.)

namespace log4cpp {
class Category;
}

log4cpp::Category &pop3Log();
