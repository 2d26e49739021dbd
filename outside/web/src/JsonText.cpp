/*
 * Reads small files and JSON values so that bad input ends in false, an empty text or a fallback
 * instead of an exception. A caller parses with ParseJson(), walks down with Member(), which can
 * be chained because a missing step gives a null value, and converts the result with one of the
 * Read functions.
 */
#include "web/JsonText.h"

#include <QFile>
#include <QFileInfo>

#include <climits>
#include <memory>

namespace webclient {

bool ReadSmallFile(const std::string &path, std::string &text)
{
    const qint64 kMaxBytes = 1 << 20;
    const QString name = QString::fromStdString(path);
    if (!QFileInfo(name).isFile())
        return false;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes)
        return false;
    // Asks for one byte more than allowed, so a file that grew after the size check is still
    // caught.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes || file.error() != QFileDevice::NoError)
        return false;
    text = bytes.toStdString();
    return true;
}

bool ParseJson(const std::string &text, Json::Value &out)
{
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["failIfExtra"] = false;
    builder["stackLimit"] = 256;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // Parsed into a local value, so `out` keeps its old content when parsing fails.
    Json::Value value;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &value, nullptr))
            return false;
    } catch (const std::exception &) {
        // jsoncpp throws when the nesting bound is passed.
        return false;
    }
    out.swap(value);
    return true;
}

const Json::Value &Member(const Json::Value &object, const char *key)
{
    // Static, because a reference to it is returned.
    static const Json::Value null;
    if (!object.isObject())
        return null;
    const Json::Value *found = object.find(key, key + std::char_traits<char>::length(key));
    return found ? *found : null;
}

std::string ReadText(const Json::Value &value)
{
    if (value.isString() || value.isNumeric() || value.isBool())
        return value.asString();
    return std::string();
}

bool ReadInt(const Json::Value &value, int &out)
{
    if (value.isBool()) {
        out = value.asBool() ? 1 : 0;
        return true;
    }
    if (!value.isNumeric())
        return false;
    if (value.isInt()) {
        out = value.asInt();
        return true;
    }
    if (value.isDouble()) {
        const double d = value.asDouble();
        // The cast drops the fraction, so 2147483647.9 still fits and gives 2147483647, while
        // 2147483648 is refused. NaN fails both comparisons, which matters because casting it to
        // int is undefined.
        if (d > -2147483649.0 && d < 2147483648.0) {
            out = static_cast<int>(d);
            return true;
        }
    }
    return false;
}

int ReadIntOr(const Json::Value &value, int fallback)
{
    int v = 0;
    return ReadInt(value, v) ? v : fallback;
}

bool ReadBool(const Json::Value &value)
{
    if (value.isBool())
        return value.asBool();
    if (value.isNumeric())
        return value.asDouble() != 0.0;
    return false;
}

std::string StyledText(const Json::Value &value)
{
    Json::StyledWriter writer;
    return writer.write(value);
}

} // namespace webclient
