/*
 * Text helpers for files, the application title, sizes, mail addresses and HTML. The address
 * functions leave the parsing to the mail and codec libraries and convert between QString and
 * std::string around them; the list forms build on the single ones. Apart from the title, kept in
 * one static string, nothing here holds state between calls.
 */
#include "basewidgets/TextUtil.h"

#include "base/CTrans.h"
#include "base/EMailAddress.h"
#include "textcodec/AddressList.h"
#include "textcodec/ByteCodecs.h"
#include "textcodec/TextHelpers.h"

#include <QFile>

#include <algorithm>

// A file that cannot be opened gives an empty string, so isEmpty() does not tell it from an empty
// file.
QString ReadAllText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

namespace {

QString &appTitle()
{
    static QString title = QStringLiteral("Orvana");
    return title;
}

} // namespace

QString GetAppTitle()
{
    return appTitle();
}

void SetAppTitle(const QString &title)
{
    appTitle() = title;
}

QString GetHumanSize(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(std::max<qint64>(bytes, 0));
    static const char *const units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    // Three significant digits at most: 1.25 GB, 12.5 MB, 125 KB. A value
    // that rounds up to 1024 is shown in the next unit.
    auto decimalsOf = [](double v) { return v < 10 ? 2 : v < 100 ? 1 : 0; };
    // The test is made on the rounded text: 1048575 bytes are 1023.999 KB, which rounds to 1024,
    // so the loop goes on and the result is "1 MB". PB is the last unit, however large the value.
    while (unit < 4 && QString::number(value, 'f', decimalsOf(value)).toDouble() >= 1024.0) {
        value /= 1024.0;
        ++unit;
    }
    const int decimals = decimalsOf(value);
    QString number = QString::number(value, 'f', decimals);
    // Zeros are dropped only after a point: 1.50 becomes 1.5 and 2.00 becomes 2, but 100 keeps its
    // zeros.
    if (number.contains(QLatin1Char('.'))) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(QLatin1Char('.')))
            number.chop(1);
    }
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString MailAddress(const QString &address)
{
    return QString::fromStdString(CTrans::GetRealEmailAddr(address.toStdString()));
}

bool IsSingleMailAddress(const QString &address)
{
    return textcodec::IsSingleAddress(address.toStdString());
}

QString MailAddressName(const QString &address)
{
    if (address.trimmed().isEmpty())
        return QString();
    return EMailShowName(address.trimmed());
}

QString MailAddressNames(const QStringList &addresses)
{
    QStringList names;
    for (const QString &address : addresses) {
        const QString name = MailAddressName(address);
        // Empty names are left out, so no empty piece stands between two separators.
        if (!name.isEmpty())
            names.append(name);
    }
    return names.join(QStringLiteral("; "));
}

QString MailAddressNames(const std::vector<std::string> &addresses)
{
    QStringList list;
    for (const std::string &address : addresses)
        list.append(CTrans::StdString2QString(address));
    return MailAddressNames(list);
}

QString ChangeEmailToStandardAddress(const QString &text, bool bareAddress)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const QString address = MailAddress(trimmed);
    // Only the bare form is lowered; otherwise the address goes on in the case MailAddress
    // returned.
    if (bareAddress)
        return address.toLower();
    // The name as written, its quote marks dropped; quoted again only where
    // the form needs it (a "(...)", '.' or '@' of a name stays as typed).
    QString name = QString::fromStdString(textcodec::ReadNameAddress(trimmed.toStdString()).name);
    name.remove(QLatin1Char('"'));
    if (name.isEmpty() || name == address)
        return address;
    return NameAddressText(name, address);
}

QString NameAddressText(const QString &name, const QString &address)
{
    return QString::fromStdString(textcodec::NameAddressText(name.toStdString(), address.toStdString()));
}

QStringList SplitAddressText(const QString &text, int most)
{
    QStringList pieces;
    // Must come before the cast: -1 as a size_t would be a huge limit.
    if (most <= 0)
        return pieces;
    for (const std::string &piece : textcodec::SplitAddressList(text.toStdString(), static_cast<size_t>(most)))
        pieces << QString::fromStdString(piece);
    return pieces;
}

QString FirstLineText(const QString &text)
{
    int start = 0;
    while (start <= text.size()) {
        int end = start;
        while (end < text.size() && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        const QString line = text.mid(start, end - start).trimmed();
        if (!line.isEmpty())
            return line;
        // A "\r\n" counts as two breaks with an empty line between, skipped like other blank
        // lines. The loop ends once start passes the size.
        start = end + 1;
    }
    return QString();
}

// Looks for a numeric character reference to U+000D, decimal 13 or hexadecimal D, with any leading
// zeros; the closing ";" is not required. In "&#x0D;" the x and the 0 are passed over and the D
// matches, as no hex digit follows. "&#130;" and "&#xDA;" name other characters, so a further
// digit rules the match out.
bool NamesCarriageReturn(const QString &html)
{
    const int size = html.size();
    for (int at = html.indexOf(QLatin1String("&#")); at >= 0; at = html.indexOf(QLatin1String("&#"), at + 2)) {
        int i = at + 2;
        const bool hex = i < size && (html[i] == QLatin1Char('x') || html[i] == QLatin1Char('X'));
        if (hex)
            ++i;
        while (i < size && html[i] == QLatin1Char('0'))
            ++i;
        if (hex) {
            if (i < size && html[i].toLower() == QLatin1Char('d')
                && !(i + 1 < size && textcodec::HexDigitValue(html[i + 1].toLatin1()) >= 0))
                return true;
        } else if (html.midRef(i, 2) == QLatin1String("13")
                   && !(i + 2 < size && html[i + 2] >= QLatin1Char('0') && html[i + 2] <= QLatin1Char('9'))) {
            return true;
        }
    }
    return false;
}

// Each source character is read once, so the "&" of an entity written here is not escaped again. A
// second call on the result would turn "&lt;" into "&amp;lt;".
QString HtmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString CompatHtml(const QByteArray &html, const QString &charset)
{
    // The text library reads GB2312 and GBK as GB18030, their superset.
    const std::string name = charset.trimmed().toStdString();
    // A charset name the text library does not know leaves the conversion to CTrans.
    if (!textcodec::IsKnownCharset(name))
        return CTrans::StdString2QString(html.toStdString());
    return QString::fromStdString(textcodec::CharsetToUtf8(html.toStdString(), name));
}

QString CompatHtml(const std::string &html, const std::string &charset)
{
    return CompatHtml(QByteArray::fromStdString(html), QString::fromStdString(charset));
}

QDebug operator<<(QDebug debug, const std::vector<int> &values)
{
    // Restores the caller's spacing at return, since nospace() would otherwise stay in force. The
    // values 1 and 2 print as "std::vector(1, 2)".
    QDebugStateSaver saver(debug);
    debug.nospace() << "std::vector(";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            debug << ", ";
        debug << values[i];
    }
    debug << ')';
    return debug;
}
