#pragma once
// One entity of a parsed message (the message itself or one of its parts): its
// header fields, its body as written and its sub-parts. The parser of the MIME
// library builds the tree once per message and reads everything from it.
//
// The tree points into the message text and never owns it: the text must
// outlive the tree. Parsing is bounded (parts, depth, header fields), so a
// hostile message costs at most a few passes over its text.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarlen {

struct HeaderField {
    std::string name;  // as written
    std::string value; // unfolded, blanks around it removed, not decoded
};

// A structured header value: "type/subtype; a=b; c=\"d\"" or "attachment; filename=x".
class HeaderValue {
public:
    struct Param {
        std::string name; // lower case
        std::string value; // quotes removed
    };
    // A parameter value with RFC 2231 forms resolved: name*=charset'lang'%XX and
    // the continuations name*0, name*1*, ... joined in order.
    struct Extended {
        std::string value;   // bytes; in `charset` when `extended`
        std::string charset; // charset of an RFC 2231 value
        bool extended = false;
        bool found = false;
    };

    static HeaderValue parse(std::string_view text);

    const std::string &main() const { return m_main; }
    const std::vector<Param> &params() const { return m_params; }
    // Value of the first parameter of that name, ignoring case; without one,
    // the parameter's RFC 2231 form (bytes, charset not applied); empty when none.
    std::string param(const std::string &name) const;
    // The plain parameter when present, else its RFC 2231 form.
    Extended extendedParam(const std::string &name) const;

private:
    const Param *find(const std::string &lowerName) const;

    std::string m_main;
    std::vector<Param> m_params;
    bool m_hasExtended = false; // some parameter name holds '*'
};

struct ParseLimits {
    size_t maxParts = 5000;  // entities below the top one
    int maxDepth = 32;       // multipart levels
    // Header fields kept per entity. Past the bound, the first field of each
    // name the reader shows (From, To, Subject, Content-Type...) is still kept,
    // so junk fields in front cannot hide the sender.
    size_t maxFields = 1000;
};

class MimeEntity {
public:
    static std::unique_ptr<MimeEntity> parse(std::string_view text, const ParseLimits &limits = ParseLimits());

    const std::vector<HeaderField> &fields() const { return m_fields; }
    // The first field of that name, ignoring case; null when none.
    const std::string *field(std::string_view name) const;
    std::string_view body() const { return m_body; }

    bool hasContentType() const { return m_hasContentType; }
    bool hasDisposition() const { return m_hasDisposition; }
    // Type and subtype as written; without a Content-Type field the RFC 2045
    // default (text/plain, or message/rfc822 inside multipart/digest). A
    // Content-Type that is no type/subtype, and a multipart whose body has no
    // delimiter line of its boundary, read as text/plain: the body is then the
    // only text there is, and the reader shows it instead of an empty mail.
    const std::string &type() const { return m_type; }
    const std::string &subtype() const { return m_subtype; }
    // Type and subtype as the Content-Type field gives them (empty without
    // one), also when the entity reads as text/plain. A header without its
    // body still tells a multipart/mixed message this way.
    const std::string &declaredType() const { return m_declaredType; }
    const std::string &declaredSubtype() const { return m_declaredSubtype; }
    const HeaderValue &contentType() const { return m_contentType; }
    const HeaderValue &disposition() const { return m_disposition; }
    // Content-Transfer-Encoding as written, trimmed; empty when absent.
    const std::string &transferEncoding() const { return m_transferEncoding; }

    const std::vector<std::unique_ptr<MimeEntity>> &children() const { return m_children; }

private:
    struct State;
    void parseInto(std::string_view text, int depth, bool top, bool digestChild, State &state);
    void readHeader(std::string_view text, bool top, const ParseLimits &limits);
    // False when the body holds no part delimiter of the boundary.
    bool splitMultipart(const std::string &boundary, int depth, State &state);

    std::vector<HeaderField> m_fields;
    std::string_view m_body;
    bool m_hasContentType = false;
    bool m_hasDisposition = false;
    std::string m_type;
    std::string m_subtype;
    std::string m_declaredType;
    std::string m_declaredSubtype;
    HeaderValue m_contentType;
    HeaderValue m_disposition;
    std::string m_transferEncoding;
    std::vector<std::unique_ptr<MimeEntity>> m_children;
};

} // namespace quarlen
