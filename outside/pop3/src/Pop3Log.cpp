/*
 * Looks the category up once, on first use, and shares it.
 */
#include "Pop3Log.h"

#include <log4cpp/Category.hh>

log4cpp::Category &pop3Log()
{
    static log4cpp::Category &category = log4cpp::Category::getInstance("pop3");
    return category;
}
