/*
 * Turns file URLs into local paths and back, and finds them in HTML. LocalPathOfFileUrl does the
 * decoding and answers with an empty string for a URL it refuses, which FileUrlsIn and
 * PictureFilesIn then leave out. FileUrlsIn scans the raw text, inside tags or not, while
 * PictureFilesIn takes its values from PictureSourcesIn, which reads real img tags. Positions
 * handed back are byte offsets into the caller's html.
 */
#include "textcodec/FileUrls.h"

#include "textcodec/ByteCodecs.h"
#include "textcodec/TagReader.h"

namespace textcodec {

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool IsFileScheme(std::string_view text, size_t at)
{
    static const char kScheme[] = "file:";
    if (text.size() < at + 5)
        return false;
    for (size_t i = 0; i < 5; ++i)
        if (Lower(text[at + i]) != kScheme[i])
            return false;
    return true;
}

// A character of a scheme's name (RFC 3986): "profile:" is no file URL.
bool IsSchemeChar(char c)
{
    c = Lower(c);
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// One pass only: the "&" is copied and the four bytes after it skipped, so "a&amp;b" gives "a&b"
// and "&amp;amp;" gives "&amp;".
std::string Unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text.substr(i, 5) == "&amp;")
            i += 4;
    }
    return out;
}

} // namespace

std::string LocalPathOfFileUrl(std::string_view url)
{
    if (!IsFileScheme(url, 0))
        return std::string();
    std::string rest = Unescaped(url.substr(5));
    if (rest.compare(0, 2, "//") == 0) {
        const size_t slash = rest.find('/', 2);
        std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        for (char &c : host)
            c = Lower(c);
        if (!host.empty() && host != "localhost")
            return std::string();
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    // The query and fragment are cut before decoding, so an escaped "%3F" stays in the path as
    // "?".
    const std::string path = PercentDecode(rest.substr(0, rest.find_first_of("?#")));
    // Checked after decoding, since "%00" only becomes a NUL there.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return std::string();
    return path;
}

std::vector<FileUrlAt> FileUrlsIn(std::string_view html)
{
    static const char kEnd[] = "\"'()<> \t\r\n\\";
    std::vector<FileUrlAt> urls;
    // Starting at 4 keeps colon - 4 from wrapping below zero.
    for (size_t colon = html.find(':', 4); colon != std::string_view::npos; colon = html.find(':', colon + 1)) {
        const size_t pos = colon - 4;
        if (!IsFileScheme(html, pos) || (pos > 0 && IsSchemeChar(html[pos - 1])))
            continue;
        size_t end = html.find_first_of(kEnd, pos);
        if (end == std::string_view::npos)
            end = html.size();
        // Cutting at the front would shift the offsets; substr(0, end) keeps them counted from the
        // start of html.
        const size_t quote = html.substr(0, end).find("&quot;", pos);
        if (quote != std::string_view::npos)
            end = quote;
        std::string path = LocalPathOfFileUrl(html.substr(pos, end - pos));
        if (!path.empty())
            urls.push_back({pos, end, std::move(path)});
        // The search resumes at end, so a URL inside this one is not listed separately.
        colon = end - 1;
    }
    return urls;
}

std::vector<ValueAt> PictureSourcesIn(std::string_view html)
{
    std::vector<ValueAt> sources;
    tagreader::Tag tag;
    // AfterStartTag also steps over the text of elements such as script and style, so an "<img"
    // written there is not taken for a tag.
    for (int at = tagreader::NextStartTag(html, 0, &tag); at >= 0;
         at = tagreader::NextStartTag(html, tagreader::AfterStartTag(html, tag), &tag)) {
        if (tag.end < 0)
            break;  // the tokenizer drops a tag the text ends in
        if (!tag.named(html, "img"))
            continue;
        const tagreader::Attribute *src = tag.first(html, "src");
        if (src && src->valueStart >= 0)
            sources.push_back({static_cast<size_t>(src->valueStart), static_cast<size_t>(src->valueEnd)});
    }
    return sources;
}

std::vector<std::string> PictureFilesIn(std::string_view html)
{
    std::vector<std::string> paths;
    for (const ValueAt &source : PictureSourcesIn(html)) {
        std::string path = LocalPathOfFileUrl(html.substr(source.start, source.end - source.start));
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    return paths;
}

std::string FileUrlOfPath(std::string_view path)
{
    std::string url = "file://";
    url.reserve(url.size() + path.size());
    for (const char byte : path) {
        // Unsigned, so that a byte of 0x80 or more gives a high digit of 8 to 15 and not a
        // negative one.
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-'
            || c == '_' || c == '.' || c == '~') {
            url += byte;
        } else {
            url += '%';
            url += HexDigit(c >> 4);
            url += HexDigit(c & 0x0F);
        }
    }
    return url;
}

} // namespace textcodec
