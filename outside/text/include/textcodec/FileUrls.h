#pragma once
// "file:" URLs of local paths in HTML texts: finding them, the path each
// names, and the URL of a path. One reading for whoever writes such URLs into
// a text, follows them or takes them out of it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace textcodec {

// A file URL in an HTML text: where it stands and the local path it names.
struct FileUrlAt {
    size_t start, end;
    std::string path;
};

// The local path (absolute, percent-decoded, without query or fragment) the
// file URL `url` names with its host empty or "localhost", "&amp;" read as
// '&'; "" for any other text.
std::string LocalPathOfFileUrl(std::string_view url);

// The file URLs of local paths in `html`, in order: "file:" in any letter
// case, not the end of a longer scheme's name. A URL ends where an attribute
// value or a CSS url() ends, or at "&quot;".
std::vector<FileUrlAt> FileUrlsIn(std::string_view html);

// The file URL of the absolute path `path`, every byte but letters, digits
// and "/-_.~" percent-encoded, so that any HTML attribute or CSS url() holds
// it as written.
std::string FileUrlOfPath(std::string_view path);

} // namespace textcodec
