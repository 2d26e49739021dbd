/*
 * Looks the log4cpp category up once and returns that same reference afterwards.
 */
#include "QuarlenLog.h"

#include <log4cpp/Category.hh>

namespace quarlen {

log4cpp::Category &QuarlenLog()
{
    static log4cpp::Category &category = log4cpp::Category::getInstance("quarlen");
    return category;
}

} // namespace quarlen
