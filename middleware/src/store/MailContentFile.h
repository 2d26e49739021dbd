#pragma once
// The mail content files: one file per mail holding its whole MIME text,
// under "<program folder>/storage/all/<id & 31>/<(id >> 5) & 31>/<id>".
//
// Format 1 (the one written): the four characters "1000", then the text with
// every byte XOR-ed with a fixed 8-letter key, cycling from the first text
// byte to the end of the file. Format 0 (read only, older clients): one byte
// that means nothing, then the plain text. There is no length field; the text
// runs to the end of the file.
//
// A file is always replaced whole through a temporary file in the same folder,
// so a failed or interrupted write keeps the previous content. Only the file
// of a new mail, whose row is not yet committed, is written under its own
// name at once (MailContentBatch::writeNew).

#include <cstdint>
#include <string>
#include <vector>

// Result codes of the content store.
enum MailFileCode : int {
    MAILFILE_OK = 0,
    MAILFILE_NO_SUBFOLDER_NAME = -1001,     // write: empty sub-folder name
    MAILFILE_NO_STORAGE_ROOT = -1002,       // read/delete: storage root cannot be made
    MAILFILE_NO_SUBFOLDER = -1003,          // read/delete: sub-folder missing
    MAILFILE_EMPTY_TEXT = -1004,            // write: empty text
    MAILFILE_MAKE_STORAGE_ROOT = -1005,     // write: storage root cannot be made
    MAILFILE_MAKE_SUBFOLDER = -1006,        // write / directories of a mail: sub-folder cannot be made
    MAILFILE_MAKE_LEVEL1 = -1007,           // write: level-1 directory cannot be made
    MAILFILE_NO_LEVEL1 = -1008,             // read/delete: level-1 directory missing
    MAILFILE_MAKE_LEVEL2 = -1009,           // write: level-2 directory cannot be made
    MAILFILE_NO_LEVEL2 = -1011,             // read/delete: level-2 directory missing
    MAILFILE_WRITE_FAILED = -1012,          // write: the file was not written whole
    MAILFILE_SHORT_READ = -1013,            // format-0 read: fewer bytes than the file holds
    MAILFILE_SCRAMBLE_FAILED = -1015,       // write: scrambling failed
    MAILFILE_NO_TEXT = -1016,               // read: missing or unreadable file, or no text
    MAILFILE_SCRAMBLE_IN_PLACE = -1018,     // scrambling a file: cannot open it, or nothing behind the header
    MAILFILE_EXCEPTION = -1019,             // an exception was caught
};

// The sub-folder of every mail of this system.
extern const char *const kMailSubFolder; // "all"

int SaveMailContent(unsigned mailId, const std::string &text);
int SaveMailFile(const std::string &subFolder, unsigned mailId, const std::string &text);
int LoadMailContent(unsigned mailId, std::string &text);
int LoadMailFile(const std::string &subFolder, unsigned mailId, std::string &text);
// Full path of the mail's file in "all", making the storage root when
// missing; empty when the storage root cannot be made.
std::string GetMailFilePath(unsigned mailId);
// 0, -1 when the delete fails, or the reader's directory codes.
int DeleteMailFile(unsigned mailId);
bool IsMailFileExist(const std::string &subFolder, unsigned mailId);

// "<program folder>/storage", made when missing: 0, or -1.
int GetStoragePath(std::string &path);
// "<program folder>/"; true when that folder is accessible.
bool GetAppDirPath(std::string &path);

// Level 0: the decimal id; 1: id & 31; 2: (id >> 5) & 31. Returns the length
// of the text written, or -1 (no output) for another level.
int GetMailPathPart(unsigned mailId, int level, std::string &part);
// base + "/" + level 1 + "/" + level 2 + "/" + id
std::string MakeMailFilePath(const std::string &base, unsigned mailId);
// Makes base/subFolder and its two levels for the mail: 0, or -1006.
int CreateMailFileDir(const std::string &base, const std::string &subFolder, unsigned mailId);

// XOR with the key repeated from its first byte; its own inverse. Always true.
bool XorScramble(char *buffer, const std::string &key, uint64_t length);
// Scrambles a file from `offset` to its end (replacing the file whole):
// 0, -1 for an empty path or key, -1018 when it cannot be opened, holds
// nothing behind the offset or cannot be rewritten.
int ScrambleFileRegion(const std::string &path, const std::string &key, int64_t offset);
// Reads a file from `offset` to its end and unscrambles it into `text`:
// 0, or -1016 when nothing could be read.
int UnscrambleFileRegion(const std::string &path, const std::string &key, int64_t offset, std::string &text);
// Format of a file from its first four bytes (1 when they cannot be read);
// returns `format`.
int GetMailFileFormat(const std::string &path, int &format);
int CurrentMailFileFormat();
std::string GetMailFileKey();
std::string GetMailFileHeader();
int GetMailFileHeaderLength();
// Format 1, direction 0: scramble the file in place behind the header;
// format 1, direction 1: unscramble behind the header into `text`;
// format 0: the plain text behind the first byte (0, or -1013 on a short read).
// -1 for any other format.
int ConvertMailFile(const std::string &path, int format, int direction, std::string &text);

// The content files of a batch of arriving mails, made durable together
// before the batch's rows are committed. A new mail's file is written under
// its own name (writeNew), replacing whatever an earlier, rolled-back use of
// that id left there. A text for a stored mail is written (scrambled) to a
// temporary file of the storage folder (stage) and renamed to the mail's path
// (place). sync() puts them all on the disk at once. What was staged and not
// placed is removed when the batch ends; a kill leaves only temporary names,
// which SweepMailTemporaries removes, and files under ids of rows that never
// were.
class MailContentBatch {
public:
    MailContentBatch() = default;
    ~MailContentBatch();
    MailContentBatch(const MailContentBatch &) = delete;
    MailContentBatch &operator=(const MailContentBatch &) = delete;

    // Writes the text to a new temporary file: its index (0 or more), or the
    // write codes (-1004 empty text, -1005 no storage root, -1012 not written).
    int stage(const std::string &text);
    // A file StageMailFile wrote ahead, taken in as if stage had written it:
    // its index; placed, discarded or removed with the batch like the others.
    int adopt(std::string temp);

    // The content file of a mail whose id no committed row has yet, written
    // by writeNew: `content` as MailFileContent makes it, or null for a mail
    // without text (a stale file under its id is removed).
    struct NewFile {
        unsigned mailId = 0;
        const std::string *content = nullptr;
        int index = -1;  // set: the file's index in the batch (discard removes it)
        int result = 0;  // set: 0, or the write codes
    };
    // Writes the files straight under their mails' names, with no temporary
    // file and no rename, on a few threads for many files. Only for ids that
    // no committed row has: nothing reads such a file until its row is
    // committed, and that comes after sync(); a kill before leaves a file
    // that the id's next use replaces or removes.
    void writeNew(std::vector<NewFile> &files);
    // Every staged file on the disk: 0, or -1012.
    int sync();
    // Staged file `index` becomes the mail's content file: 0, or -1006 to
    // -1009 when a directory cannot be made, -1012 when the rename fails.
    int place(int index, unsigned mailId);
    // place for many files at once, on a few threads for many: each `result`
    // as place gives it.
    struct Placing {
        int index = -1;
        unsigned mailId = 0;
        int result = 0;
    };
    void placeAll(std::vector<Placing> &files);
    // Removes staged file `index`, and its placed file when it was placed
    // (a mail whose row was rolled back keeps no text).
    void discard(int index);
    // ClearMailContent for a new mail of the batch that has no text.
    bool clear(unsigned mailId);
    size_t size() const { return m_files.size(); }

private:
    struct File {
        std::string temp;
        std::string placed;
    };
    std::vector<File> m_files;
    // "<storage>/all", found once per batch.
    std::string m_root;
};

// The bytes of a content file holding `text` (format 1).
std::string MailFileContent(const std::string &text);
// Writes `content` (as MailFileContent makes it) to a new temporary file of
// the content folder, ahead of the batch that will adopt it: 0 with its path
// in `temp`, or the write codes. The caller removes a file no batch adopts.
int StageMailFile(const std::string &content, std::string &temp);

// Removes a mail's content file when there is one: a new id starts with no
// text (an id whose first use was rolled back is given again). False when a
// file is there and cannot be removed.
bool ClearMailContent(unsigned mailId);
// Removes the temporary files that writes cut short by a kill left in the
// content folders and, given the highest mail id ever committed
// (`highestId` 0 or more), the files of higher ids, which a batch killed
// before its commit wrote and no row has; the number removed. After it a
// new id has no file until the process writes one.
int SweepMailTemporaries(int64_t highestId = -1);
