/*
 * Turns the bytes of a comma-separated file into numbered records of text cells. readFile checks
 * the charset name and the size, decode turns the bytes into text, and parse walks that text once,
 * character by character, with a small set of per-record flags. A failed step ends the run with
 * its own status. The functions share no state, so calls do not depend on each other; parse
 * appends to the caller's vector and leaves the records read before a failure in it.
 */
#include "contacts/ContactsCsv.h"

#include <QFile>
#include <QTextCodec>

namespace ContactsCsv {

QTextCodec *codecFor(const QString &charset)
{
    if (charset.trimmed().isEmpty())
        return QTextCodec::codecForName("UTF-8");
    return QTextCodec::codecForName(charset.trimmed().toLatin1());
}

namespace {

bool startsWith(const QByteArray &bytes, const char *mark, int length)
{
    return bytes.size() >= length && bytes.left(length) == QByteArray(mark, length);
}

QString toText(QTextCodec *codec, const QByteArray &bytes)
{
    // A mark that the codec left at the start is removed here; otherwise it would become part of
    // the first header cell, and a lookup by column name would miss that cell.
    QString text = codec->toUnicode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

bool decode(const QByteArray &bytes, const QString &charset, QString &text)
{
    // A named charset is taken at its word: no mark is looked for, and bad bytes do not lead to
    // another codec.
    if (!charset.trimmed().isEmpty()) {
        QTextCodec *codec = codecFor(charset);
        if (!codec)
            return false;
        text = toText(codec, bytes);
        return true;
    }
    if (startsWith(bytes, "\xEF\xBB\xBF", 3)) {
        text = toText(QTextCodec::codecForName("UTF-8"), bytes.mid(3));
        return true;
    }
    if (startsWith(bytes, "\xFF\xFE", 2)) {
        text = toText(QTextCodec::codecForName("UTF-16LE"), bytes.mid(2));
        return true;
    }
    if (startsWith(bytes, "\xFE\xFF", 2)) {
        text = toText(QTextCodec::codecForName("UTF-16BE"), bytes.mid(2));
        return true;
    }
    QTextCodec::ConverterState state;
    const QString utf8 = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(),
                                                                      bytes.size(), &state);
    // Both counts are needed: invalidChars covers bad sequences, remainingChars a sequence cut off
    // at the end. The bytes C4 E3 are not valid UTF-8, since E3 cannot follow C4, so they are read
    // as GB18030. Plain ASCII passes as UTF-8.
    if (state.invalidChars == 0 && state.remainingChars == 0)
        text = utf8;
    else
        text = QTextCodec::codecForName("GB18030")->toUnicode(bytes);
    return true;
}

ReadStatus parse(const QString &text, QVector<Record> &records, bool headerOnly)
{
    const int n = text.size();
    int i = 0;
    int number = 0;
    while (i < n) {
        const int recordStart = i;
        QVector<QString> cells;
        QString cell;
        bool inQuotes = false;
        bool cellQuoted = false;
        // Stays set for the rest of the record once a comma was seen. With cellQuoted it decides
        // about an empty last cell: a,b, gives two cells, while a,b,"" gives three.
        bool afterComma = false;
        bool endOfRecord = false;
        // A quote opens a quoted cell only as the first character of the cell, here or after a
        // comma. Elsewhere it is plain text, so a"b keeps its quote.
        if (text.at(i) == QLatin1Char('"')) {
            cellQuoted = inQuotes = true;
            ++i;
        }
        while (i < n && !endOfRecord) {
            if (i - recordStart > kMaxRecordChars)
                return ReadStatus::RecordTooLong;
            const QChar c = text.at(i);
            // Inside quotes, commas and line breaks are cell text. A quote that is not closed
            // therefore takes in the rest of the text, up to the record limit.
            if (inQuotes) {
                if (c == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        cell += QLatin1String("\"\"");
                        i += 2;
                    } else {
                        inQuotes = false;
                        ++i;
                    }
                } else {
                    cell += c;
                    ++i;
                }
            } else if (c == QLatin1Char(',')) {
                cells.append(cell);
                if (cells.size() > kMaxCells)
                    return ReadStatus::TooManyCells;
                cell.clear();
                afterComma = true;
                cellQuoted = false;
                ++i;
                if (i < n && text.at(i) == QLatin1Char('"')) {
                    cellQuoted = inQuotes = true;
                    ++i;
                }
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                endOfRecord = true;
            } else {
                cell += c;
                ++i;
            }
        }
        const int recordEnd = i;
        // The check in the loop runs before each step, not after the last one, so a record that
        // ends with the text is measured again here.
        if (recordEnd - recordStart > kMaxRecordChars)
            return ReadStatus::RecordTooLong;
        // Skip the line break: CR LF, LF or CR.
        if (i < n && text.at(i) == QLatin1Char('\r'))
            ++i;
        if (i < n && text.at(i) == QLatin1Char('\n') && (i == recordEnd || text.at(i - 1) == QLatin1Char('\r')))
            ++i;
        if (recordEnd == recordStart)
            continue; // an empty line
        // A trailing comma gives no empty last cell.
        if (!(afterComma && cell.isEmpty() && !cellQuoted))
            cells.append(cell);
        if (cells.size() > kMaxCells)
            return ReadStatus::TooManyCells;
        records.append(Record{++number, cells});
        if (headerOnly)
            break;
    }
    return ReadStatus::Ok;
}

ReadStatus readFile(const QString &path, const QString &charset, QVector<Record> &records,
                    bool headerOnly)
{
    if (!codecFor(charset))
        return ReadStatus::UnknownCharset;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadStatus::Unreadable;
    if (file.size() > kMaxFileBytes)
        return ReadStatus::TooLarge;
    // Asks for one byte more than the limit, so that a file that grew after the size check, or
    // reported no true size, still shows up as too large without being read whole.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return ReadStatus::TooLarge;
    // An empty result alone is no failure: an empty file goes on to parse and gives Ok with no
    // records.
    if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
        return ReadStatus::Unreadable;
    QString text;
    if (!decode(bytes, charset, text))
        return ReadStatus::UnknownCharset;
    return parse(text, records, headerOnly);
}

} // namespace ContactsCsv
