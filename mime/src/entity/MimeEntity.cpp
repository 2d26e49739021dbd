#include "entity/MimeEntity.h"

#include "codec/MimeUtils.h"
#include "textcodec/ByteCodecs.h"
#include "textcodec/TextHelpers.h"

using namespace textcodec;

#include <cstdint>
#include <cstring>

namespace quarlen {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x == y)
            continue;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

bool IsFieldName(std::string_view name)
{
    if (name.empty())
        return false;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127)
            return false;
    }
    return true;
}

// An RFC 2045 token: no blanks, controls or specials.
bool IsToken(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || std::strchr("()<>@,;:\\\"/[]?=", c))
            return false;
    }
    return true;
}

// The fields a reader shows of a message or part. Each is kept past the bound
// on header fields (its first occurrence only), so a header that opens with
// junk fields still shows its sender, subject, recipients and structure.
const std::string_view kShownFields[] = {
    "From", "Sender", "Reply-To", "To", "Cc", "Bcc", "Subject", "Date", "Message-ID",
    "Content-Type", "Content-Transfer-Encoding", "Content-Disposition", "Content-ID",
    "Content-Description", "Content-Location", "Content-Base", "Content-Language",
};

int ShownFieldIndex(std::string_view name)
{
    // Every shown field begins with one of these letters; most others are
    // turned away by the first one.
    const char first = static_cast<char>(name.empty() ? 0 : name[0] | 0x20);
    if (first != 'f' && first != 's' && first != 'r' && first != 't' && first != 'c' && first != 'b' &&
        first != 'd' && first != 'm')
        return -1;
    for (size_t i = 0; i < sizeof kShownFields / sizeof kShownFields[0]; ++i)
        if (EqualsNoCase(name, kShownFields[i]))
            return static_cast<int>(i);
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------

HeaderValue HeaderValue::parse(std::string_view text)
{
    HeaderValue v;
    size_t pos = text.find(';');
    v.m_main = std::string(Trim(text.substr(0, pos)));
    // Some mailers quote the type itself.
    if (v.m_main.size() >= 2 && v.m_main.front() == '"' && v.m_main.back() == '"')
        v.m_main = v.m_main.substr(1, v.m_main.size() - 2);
    while (pos != std::string_view::npos && pos < text.size()) {
        ++pos; // past ';'
        while (pos < text.size() && (IsBlank(text[pos]) || text[pos] == ';' || text[pos] == '\r' || text[pos] == '\n'))
            ++pos;
        if (pos >= text.size())
            break;
        const size_t eq = text.find_first_of("=;", pos);
        if (eq == std::string_view::npos || text[eq] == ';') {
            pos = eq; // a parameter without value
            continue;
        }
        Param param;
        param.name = ToLowerAscii(std::string(Trim(text.substr(pos, eq - pos))));
        pos = eq + 1;
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        if (pos < text.size() && text[pos] == '"') {
            ++pos;
            // Backslash escapes only a quote or a backslash, so that Windows
            // paths that careless mailers put in file names survive.
            while (pos < text.size() && text[pos] != '"') {
                if (text[pos] == '\\' && pos + 1 < text.size() && (text[pos + 1] == '"' || text[pos + 1] == '\\'))
                    ++pos;
                // The run up to the next quote or backslash in one piece.
                size_t run = pos + 1;
                while (run < text.size() && text[run] != '"' && text[run] != '\\')
                    ++run;
                param.value.append(text.data() + pos, run - pos);
                pos = run;
            }
            pos = text.find(';', pos);
        } else {
            const size_t end = text.find(';', pos);
            param.value = std::string(Trim(text.substr(pos, end == std::string_view::npos ? end : end - pos)));
            pos = end;
        }
        if (!param.name.empty() && v.m_params.size() < 256) {
            if (param.name.find('*') != std::string::npos)
                v.m_hasExtended = true;
            v.m_params.push_back(std::move(param));
        }
    }
    return v;
}

const HeaderValue::Param *HeaderValue::find(const std::string &lowerName) const
{
    for (const Param &p : m_params)
        if (p.name == lowerName)
            return &p;
    return nullptr;
}

std::string HeaderValue::param(const std::string &name) const
{
    if (const Param *p = find(ToLowerAscii(name)))
        return p->value;
    return m_hasExtended ? extendedParam(name).value : std::string();
}

HeaderValue::Extended HeaderValue::extendedParam(const std::string &name) const
{
    Extended result;
    const std::string lower = ToLowerAscii(name);
    if (const Param *plain = find(lower)) {
        result.value = plain->value;
        result.found = true;
        return result;
    }
    // charset'language'percent-encoded bytes
    auto splitExtended = [&result](const std::string &value) {
        const size_t q1 = value.find('\'');
        const size_t q2 = q1 == std::string::npos ? std::string::npos : value.find('\'', q1 + 1);
        if (q2 == std::string::npos)
            return PercentDecode(value);
        result.charset = value.substr(0, q1);
        return PercentDecode(value.substr(q2 + 1));
    };
    if (const Param *star = find(lower + "*")) {
        result.value = splitExtended(star->value);
        result.extended = true;
        result.found = true;
        return result;
    }
    for (int n = 0; n < 256; ++n) {
        const std::string key = lower + "*" + std::to_string(n);
        if (const Param *plain = find(key)) {
            result.value += plain->value;
        } else if (const Param *encoded = find(key + "*")) {
            result.value += n == 0 ? splitExtended(encoded->value) : PercentDecode(encoded->value);
            result.extended = true;
        } else {
            break;
        }
        result.found = true;
    }
    return result;
}

// ---------------------------------------------------------------------------

struct MimeEntity::State {
    ParseLimits limits;
    size_t parts = 0;
};

std::unique_ptr<MimeEntity> MimeEntity::parse(std::string_view text, const ParseLimits &limits)
{
    auto root = std::make_unique<MimeEntity>();
    State state{limits};
    root->parseInto(text, 0, true, false, state);
    return root;
}

const std::string *MimeEntity::field(std::string_view name) const
{
    for (const HeaderField &f : m_fields)
        if (EqualsNoCase(f.name, name))
            return &f.value;
    return nullptr;
}

void MimeEntity::readHeader(std::string_view text, bool top, const ParseLimits &limits)
{
    size_t pos = 0;
    // An mbox "From " line before the header.
    if (top && text.substr(0, 5) == "From ") {
        const size_t nl = text.find('\n');
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
    }
    m_fields.reserve(16);
    bool lastKept = false;
    uint32_t shownSeen = 0; // bit i: a field named kShownFields[i] was met
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        const size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
        std::string_view line = text.substr(pos, (nl == std::string_view::npos ? text.size() : nl) - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty()) {
            pos = next;
            break;
        }
        if (IsBlank(line.front())) {
            if (lastKept && m_fields.back().value.size() < 65536)
                m_fields.back().value.append(line.data(), line.size());
            pos = next;
            continue;
        }
        const size_t colon = line.find(':');
        std::string_view name = colon == std::string_view::npos ? std::string_view() : line.substr(0, colon);
        while (!name.empty() && IsBlank(name.back()))
            name.remove_suffix(1);
        if (!IsFieldName(name))
            break; // no header line: the body starts here
        const int shown = ShownFieldIndex(name);
        const uint32_t bit = shown < 0 ? 0 : 1u << shown;
        lastKept = m_fields.size() < limits.maxFields || (bit && !(shownSeen & bit));
        shownSeen |= bit;
        if (lastKept) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && IsBlank(value.front()))
                value.remove_prefix(1);
            m_fields.push_back(HeaderField{std::string(name), std::string(value)});
        }
        pos = next;
    }
    // Trimmed in place: a copy per field would double the header's allocations.
    for (HeaderField &f : m_fields) {
        const std::string_view trimmed = Trim(f.value);
        if (trimmed.size() != f.value.size()) {
            const size_t front = static_cast<size_t>(trimmed.data() - f.value.data());
            f.value.erase(0, front);
            f.value.resize(trimmed.size());
        }
    }
    m_body = text.substr(pos < text.size() ? pos : text.size());
}

void MimeEntity::parseInto(std::string_view text, int depth, bool top, bool digestChild, State &state)
{
    readHeader(text, top, state.limits);

    if (const std::string *ct = field("Content-Type")) {
        m_hasContentType = true;
        m_contentType = HeaderValue::parse(*ct);
        const std::string &main = m_contentType.main();
        const size_t slash = main.find('/');
        m_type = std::string(Trim(std::string_view(main).substr(0, slash)));
        if (slash != std::string::npos) {
            // Words after the subtype (a parameter without its ';') are no part of it.
            std::string_view subtype = Trim(std::string_view(main).substr(slash + 1));
            subtype = subtype.substr(0, subtype.find_first_of(" \t"));
            m_subtype = std::string(subtype);
        }
        m_declaredType = m_type;
        m_declaredSubtype = m_subtype;
        // "text" alone, "image/", "text/<html>": RFC 2045 reads an invalid
        // type as text/plain (its charset parameter is still used).
        if (!m_type.empty() && (!IsToken(m_type) || !IsToken(m_subtype))) {
            m_type = "text";
            m_subtype = "plain";
        }
    }
    if (!m_hasContentType || m_type.empty()) {
        m_type = digestChild ? "message" : "text";
        m_subtype = digestChild ? "rfc822" : "plain";
    }
    if (const std::string *cd = field("Content-Disposition")) {
        m_hasDisposition = true;
        m_disposition = HeaderValue::parse(*cd);
    }
    if (const std::string *te = field("Content-Transfer-Encoding"))
        m_transferEncoding = std::string(Trim(*te));

    if (EqualsNoCase(m_type, "multipart") && depth < state.limits.maxDepth) {
        // Without a boundary, or with one that never starts a line (cut short,
        // mistyped), the body cannot be split: it is all preamble, and the
        // only text the sender gave.
        const std::string boundary = m_contentType.param("boundary");
        if (boundary.empty() || !splitMultipart(boundary, depth, state)) {
            m_type = "text";
            m_subtype = "plain";
        }
    }
}

bool MimeEntity::splitMultipart(const std::string &boundary, int depth, State &state)
{
    const std::string_view body = m_body;
    const std::string delimiter = "--" + boundary;
    // A delimiter line starts a line and holds nothing after the boundary but
    // "--" or blanks, so an outer boundary that prefixes an inner one is not
    // taken for it.
    auto findDelimiter = [&](size_t from) -> size_t {
        while (true) {
            const size_t p = body.find(delimiter, from);
            if (p == std::string_view::npos)
                return p;
            if (p == 0 || body[p - 1] == '\n') {
                size_t after = p + delimiter.size();
                if (body.substr(after, 2) == "--")
                    return p;
                while (after < body.size() && IsBlank(body[after]))
                    ++after;
                if (after == body.size() || body[after] == '\r' || body[after] == '\n')
                    return p;
            }
            from = p + 1;
        }
    };
    const bool digest = EqualsNoCase(m_subtype, "digest");
    size_t p = findDelimiter(0);
    if (p == std::string_view::npos || body.substr(p + delimiter.size(), 2) == "--")
        return false; // no part starts
    while (p != std::string_view::npos && state.parts < state.limits.maxParts) {
        if (body.substr(p + delimiter.size(), 2) == "--")
            break; // the close delimiter
        const size_t nl = body.find('\n', p);
        const size_t start = nl == std::string_view::npos ? body.size() : nl + 1;
        const size_t next = findDelimiter(start);
        size_t end = next == std::string_view::npos ? body.size() : next;
        // The line break before a delimiter belongs to the delimiter.
        if (next != std::string_view::npos) {
            if (end > start && body[end - 1] == '\n')
                --end;
            if (end > start && body[end - 1] == '\r')
                --end;
        }
        ++state.parts;
        auto child = std::make_unique<MimeEntity>();
        child->parseInto(body.substr(start, end - start), depth + 1, false, digest, state);
        m_children.push_back(std::move(child));
        p = next;
    }
    return true;
}

} // namespace quarlen
