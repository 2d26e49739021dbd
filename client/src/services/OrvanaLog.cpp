// The client's log category, made once.

#include "services/OrvanaLog.h"

#include <log4cpp/Category.hh>

log4cpp::Category &OrvanaLog()
{
    // The main program's category of the base library's set-up.
    static log4cpp::Category &category = log4cpp::Category::getInstance("mainlog");
    return category;
}
