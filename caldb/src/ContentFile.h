#pragma once
// Mail content files of this database: "<program folder>/storage/<folder>/
// <id & 31>/<(id >> 5) & 31>/<id>", holding the character "1" and then the
// message text unchanged. A file is replaced whole (temporary file, then
// rename), so a failed write keeps what was there.

#include <string>

namespace tamsin_detail {

enum ContentCode : int {
    CONTENT_OK = 0,
    CONTENT_NO_FOLDER_NAME = -1001,   // write: empty folder name
    CONTENT_NO_STORAGE = -1002,       // read: no storage folder
    CONTENT_NO_FOLDER = -1003,        // read: folder missing
    CONTENT_EMPTY = -1004,            // write: empty text
    CONTENT_MAKE_STORAGE = -1005,     // write: storage folder cannot be made
    CONTENT_MAKE_FOLDER = -1006,      // write: folder cannot be made
    CONTENT_MAKE_LEVEL1 = -1007,
    CONTENT_NO_LEVEL1 = -1008,
    CONTENT_MAKE_LEVEL2 = -1009,
    CONTENT_NO_LEVEL2 = -1011,
    CONTENT_SHORT_WRITE = -1012,
    CONTENT_SHORT_READ = -1013,       // also: no such file
    CONTENT_BAD_FORMAT = -1014,
};

// The sub-folder of every mail.
inline const char *const kContentFolder = "all";

int WriteMailContent(const std::string &folder, unsigned mailId, const std::string &text);
int ReadMailContent(const std::string &folder, unsigned mailId, std::string &text);
// Whether the mail's file exists under "all"; its path into `path` when given.
bool MailContentExists(unsigned mailId, std::string *path = nullptr);

} // namespace tamsin_detail
