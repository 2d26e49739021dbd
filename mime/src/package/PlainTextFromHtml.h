#pragma once
// The readable text of an HTML body, used by the composer for the plain-text
// alternative when the caller gives only HTML.

#include <string>

namespace mimepackage {

// Tags dropped (with the contents of head, title, style and script), breaks
// and block ends as line ends, blanks collapsed as a browser does, character
// references resolved to UTF-8. Lines end in CR LF.
std::string PlainTextFromHtml(const std::string &html);

} // namespace mimepackage
