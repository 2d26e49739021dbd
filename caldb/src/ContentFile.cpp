/*
 * Keeps each mail's text in a file of its own, inside a two-level directory tree derived from the
 * mail id. Writing creates the directories from the top down, fills a temporary file and renames
 * it into place. Reading walks the same levels and answers with a separate code for the first one
 * that is missing. The directory checks, removals and renames use the error_code forms, so their
 * failures come back as codes or false.
 */
#include "ContentFile.h"

#include "base/ProgramFolder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace tamsin_detail {
namespace {

fs::path storageRoot()
{
    return fs::path(ProgramFolder()) / "storage";
}

fs::path level1(const fs::path &folder, unsigned id)
{
    return folder / std::to_string(id & 31u);
}

// Id 1000 lands in 8/31: 1000 & 31 is 8 and 1000 >> 5 is 31. Only the low ten bits count, so id
// 2024 shares that directory.
fs::path level2(const fs::path &folder, unsigned id)
{
    return level1(folder, id) / std::to_string((id >> 5) & 31u);
}

bool isDir(const fs::path &p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool makeDir(const fs::path &p)
{
    std::error_code ec;
    // The result is ignored because an existing directory is fine too; what counts is the state
    // afterwards. Only one level is made, so the parent must exist.
    fs::create_directory(p, ec);
    return isDir(p);
}

} // namespace

int WriteMailContent(const std::string &folder, unsigned mailId, const std::string &text)
{
    if (folder.empty())
        return CONTENT_NO_FOLDER_NAME;
    if (text.empty())
        return CONTENT_EMPTY;
    const fs::path root = storageRoot();
    if (!makeDir(root))
        return CONTENT_MAKE_STORAGE;
    const fs::path base = root / folder;
    if (!makeDir(base))
        return CONTENT_MAKE_FOLDER;
    if (!makeDir(level1(base, mailId)))
        return CONTENT_MAKE_LEVEL1;
    const fs::path dir = level2(base, mailId);
    if (!makeDir(dir))
        return CONTENT_MAKE_LEVEL2;

    const fs::path file = dir / std::to_string(mailId);
    const fs::path temp = dir / (std::to_string(mailId) + ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.put('1');
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushed before the check, so that an error in buffered data shows up in the stream
        // state.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            return CONTENT_SHORT_WRITE;
        }
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return CONTENT_SHORT_WRITE;
    }
    return CONTENT_OK;
}

int ReadMailContent(const std::string &folder, unsigned mailId, std::string &text)
{
    const fs::path root = storageRoot();
    if (!isDir(root))
        return CONTENT_NO_STORAGE;
    const fs::path base = root / folder;
    // An empty name would make `base` the storage root itself, which passes the directory check.
    if (folder.empty() || !isDir(base))
        return CONTENT_NO_FOLDER;
    if (!isDir(level1(base, mailId)))
        return CONTENT_NO_LEVEL1;
    if (!isDir(level2(base, mailId)))
        return CONTENT_NO_LEVEL2;
    std::ifstream in(level2(base, mailId) / std::to_string(mailId), std::ios::binary);
    char format = 0;
    // A file that could not be opened fails here as well.
    if (!in.get(format))
        return CONTENT_SHORT_READ;
    if (format != '1')
        return CONTENT_BAD_FORMAT;
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return CONTENT_SHORT_READ;
    // `text` changes only on success; a file holding just the "1" gives an empty text.
    text = std::move(rest);
    return CONTENT_OK;
}

bool MailContentExists(unsigned mailId, std::string *path)
{
    const fs::path file = level2(storageRoot() / kContentFolder, mailId) / std::to_string(mailId);
    if (path)
        *path = file.string();
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

} // namespace tamsin_detail
