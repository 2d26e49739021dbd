#pragma once
// Reading and writing the comma-separated files of the contacts' import and
// export. A record ends at CR LF, LF or CR outside quotes; a cell that starts
// with a double quote may hold commas, line breaks and doubled quotes, which
// stay doubled (the address book undoubles them). Files are untrusted: size,
// record length and cell count are bounded.

#include <QByteArray>
#include <QString>
#include <QVector>

class QTextCodec;

namespace ContactsCsv {

inline constexpr qint64 kMaxFileBytes = 32LL * 1024 * 1024;
inline constexpr int kMaxRecordChars = 1024 * 1024;
inline constexpr int kMaxCells = 256;

enum class ReadStatus { Ok, Unreadable, TooLarge, UnknownCharset, RecordTooLong, TooManyCells };

// One non-empty record with its number counted over non-empty records (the
// header is 1).
struct Record {
    int number = 0;
    QVector<QString> cells;
};

// The codec of a named charset, or nullptr for an unknown name. An empty name
// means the default (UTF-8).
QTextCodec *codecFor(const QString &charset);

// Bytes to text: with an empty charset a UTF-8 mark means UTF-8 (dropped), a
// UTF-16 mark UTF-16, valid UTF-8 is UTF-8 and anything else GB18030.
// Returns false for an unknown charset.
bool decode(const QByteArray &bytes, const QString &charset, QString &text);

// The records of a text. `headerOnly` stops after the first non-empty record.
ReadStatus parse(const QString &text, QVector<Record> &records, bool headerOnly = false);

// Reads and parses a file.
ReadStatus readFile(const QString &path, const QString &charset, QVector<Record> &records,
                    bool headerOnly = false);

} // namespace ContactsCsv
