/*
 * Sets up logging once per process: it creates the log folder under the program folder, opens a
 * file named after the program and attaches it to the root category. The named category references
 * below can be used before that.
 */
#include "base/LogInit.h"
#include "base/ProgramFolder.h"

#include <log4cpp/Category.hh>
#include <log4cpp/FileAppender.hh>
#include <log4cpp/PatternLayout.hh>
#include <log4cpp/Priority.hh>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

log4cpp::Category &mainlog = log4cpp::Category::getInstance("mainlog");
log4cpp::Category &mail_log = log4cpp::Category::getInstance("mail_log");
log4cpp::Category &mail_storage_log = log4cpp::Category::getInstance("mail_storage_log");

int LogInit::InitLog(std::string &error)
{
    static std::mutex mutex;
    static bool done = false;
    std::lock_guard<std::mutex> lock(mutex);
    // Set only after full success, so a failed call can be repeated.
    if (done)
        return 0;

    const std::string folder = ProgramFolder() + "/log";
    // A folder left by an earlier run is accepted.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create the log folder " + folder + ": " + std::strerror(errno);
        return -1;
    }
    const std::string file = folder + "/" + ProgramName() + ".log";
    auto *appender = new log4cpp::FileAppender("file", file, true, 0600);
    // The constructor reports no failure to open; reopen does. Until a category owns the appender,
    // it must be deleted here.
    if (appender->reopen() == false) {
        delete appender;
        error = "cannot open the log file " + file;
        return -1;
    }
    auto *layout = new log4cpp::PatternLayout();
    layout->setConversionPattern("%d{%Y-%m-%d %H:%M:%S,%l} %-5p [%t] %c: %m%n");
    appender->setLayout(layout); // the appender owns the layout

    // Every category, including those a library creates by name, reaches the
    // file through the root category.
    log4cpp::Category &root = log4cpp::Category::getRoot();
    // Categories without a priority of their own inherit this one, which drops DEBUG.
    root.setPriority(log4cpp::Priority::INFO);
    root.addAppender(appender); // the category owns the appender
    done = true;
    return 0;
}
