/*
 * Looks up the log4cpp category once and hands out that reference.
 */
#include "ImapLog.h"

#include <log4cpp/Category.hh>

log4cpp::Category &imapLog()
{
    static log4cpp::Category &category = log4cpp::Category::getInstance("imap");
    return category;
}
