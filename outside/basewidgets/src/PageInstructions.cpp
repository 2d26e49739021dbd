// A mail's page instructions (meta http-equiv, base) made inert, found as an
// HTML tokenizer finds them.
#include "PageInstructions.h"

#include "textcodec/TagReader.h"

#include <QStringView>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

namespace tagreader = textcodec::tagreader;
using tagreader::Tag;
using Units = std::u16string_view;

const QLatin1String kPrefix("data-orvana-");

// The places where the prefix goes in the tag: before each attribute that
// makes a meta or a base element act.
void disarm(Units text, const Tag &tag, std::vector<int> &places)
{
    const bool meta = tag.named(text, "meta");
    if (!meta && !tag.named(text, "base"))
        return;
    for (const tagreader::Attribute &attribute : tag.attributes) {
        if (meta ? attribute.named(text, "http-equiv") : attribute.named(text, "href") || attribute.named(text, "target"))
            places.push_back(attribute.start);
    }
}

// Tags whose children a parser may tokenize otherwise than their place in
// an HTML document says (no raw text inside <svg> and <math>, tags dropped
// inside <select> and after <frameset>).
bool readsOtherwise(Units text, const Tag &tag)
{
    return tag.named(text, "svg") || tag.named(text, "math") || tag.named(text, "select")
        || tag.named(text, "frameset");
}

// From `from` on, every "<meta" and "<base" that starts a tag anywhere.
void disarmEverywhere(Units text, int from, std::vector<int> &places)
{
    for (size_t found = text.find(u'<', size_t(from)); found != Units::npos; found = text.find(u'<', found + 1)) {
        const int at = int(found);
        if (tagreader::TagNamedAt(text, at + 1, "meta") || tagreader::TagNamedAt(text, at + 1, "base"))
            disarm(text, tagreader::ReadTag(text, at + 1), places);
    }
}

} // namespace

QString DisarmPageInstructions(const QString &html)
{
    std::vector<int> places;
    const int size = html.size();
    const Units text(QStringView(html).utf16(), size_t(size));
    Tag tag;
    for (int at = tagreader::NextStartTag(text, 0, &tag); at >= 0;
         at = tagreader::NextStartTag(text, tagreader::AfterStartTag(text, tag), &tag)) {
        disarm(text, tag, places);
        if (readsOtherwise(text, tag)) {
            disarmEverywhere(text, tag.end < 0 ? size : tag.end, places);
            break;
        }
    }
    if (places.empty())
        return html;
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    QString out;
    out.reserve(size + int(places.size()) * kPrefix.size());
    int copied = 0;
    for (const int place : places) {
        out += html.midRef(copied, place - copied);
        out += kPrefix;
        copied = place;
    }
    out += html.midRef(copied);
    return out;
}
