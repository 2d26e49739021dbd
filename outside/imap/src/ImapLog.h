#pragma once
// The imap library's log category, "imap": the one place it is made.

namespace log4cpp {
class Category;
}

log4cpp::Category &imapLog();
