#pragma once
// "file:" URLs of local paths in HTML texts: finding them, the path each
// names, the pictures <img> tags name, and the URL of a path. One reading for
// whoever writes such URLs into a text, follows them or takes them out of it.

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

// Where the value of a tag's attribute stands in an HTML text.
struct ValueAt {
    size_t start, end;
};

// The "src" values of the <img> start tags of `html`, as the HTML tokenizer
// reads tags (TagReader.h): of each tag the first "src", the one the
// tokenizer keeps; no tag inside a comment, a script or another element read
// as text. The writer's pictures and the MIME writer's inline parts are read
// so.
std::vector<ValueAt> PictureSourcesIn(std::string_view html);

// The local paths that the file URLs among those values name, in order.
std::vector<std::string> PictureFilesIn(std::string_view html);

// The file URL of the absolute path `path`, every byte but letters, digits
// and "/-_.~" percent-encoded, so that any HTML attribute or CSS url() holds
// it as written.
std::string FileUrlOfPath(std::string_view path);

} // namespace textcodec
