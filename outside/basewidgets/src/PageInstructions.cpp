// A mail's page instructions (meta http-equiv, base) made inert, found as an
// HTML tokenizer finds them.
#include "PageInstructions.h"

#include "TagReader.h"

#include <algorithm>
#include <vector>

namespace {

using tagreader::Tag;

const QLatin1String kPrefix("data-orvana-");

// The places where the prefix goes in the tag: before each attribute that
// makes a meta or a base element act.
void disarm(const QString &text, const Tag &tag, std::vector<int> &places)
{
    const bool meta = tag.name == QLatin1String("meta");
    if (!meta && tag.name != QLatin1String("base"))
        return;
    for (const tagreader::Attribute &attribute : tag.attributes) {
        if (meta ? attribute.named(text, QLatin1String("http-equiv"))
                 : attribute.named(text, QLatin1String("href")) || attribute.named(text, QLatin1String("target")))
            places.push_back(attribute.start);
    }
}

// Tags whose children a parser may tokenize otherwise than their place in
// an HTML document says (no raw text inside <svg> and <math>, tags dropped
// inside <select> and after <frameset>).
bool readsOtherwise(const QString &name)
{
    return name == QLatin1String("svg") || name == QLatin1String("math") || name == QLatin1String("select")
        || name == QLatin1String("frameset");
}

// From `from` on, every "<meta" and "<base" that starts a tag anywhere.
void disarmEverywhere(const QString &text, int from, std::vector<int> &places)
{
    for (int at = text.indexOf(QLatin1Char('<'), from); at >= 0; at = text.indexOf(QLatin1Char('<'), at + 1)) {
        if (tagreader::TagNamedAt(text, at + 1, QLatin1String("meta"))
            || tagreader::TagNamedAt(text, at + 1, QLatin1String("base")))
            disarm(text, tagreader::ReadTag(text, at + 1), places);
    }
}

} // namespace

QString DisarmPageInstructions(const QString &html)
{
    std::vector<int> places;
    const int size = html.size();
    Tag tag;
    for (int at = tagreader::NextStartTag(html, 0, &tag); at >= 0;
         at = tagreader::NextStartTag(html, tagreader::AfterStartTag(html, tag), &tag)) {
        disarm(html, tag, places);
        if (readsOtherwise(tag.name)) {
            disarmEverywhere(html, tag.end < 0 ? size : tag.end, places);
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
