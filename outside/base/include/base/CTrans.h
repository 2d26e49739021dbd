#pragma once
// Text and number conversions between the core's byte strings and Qt.
// On Linux the local code page is UTF-8: the "_local" forms equal the plain
// ones, except that bytes which are not valid UTF-8 are read as GB18030 (texts
// of Chinese Windows mailers and older stores), so no text is ever dropped.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

class CTrans {
public:
    // Decimal text of `value`; the remaining arguments are accepted for the
    // callers' sake and change nothing (no padding, no separators).
    static std::string ITOS(int64_t value, int width = -1, int precision = -1, char fill = ' ',
                            int flags = 0x2000);
    // Value of a decimal text (leading blanks and a sign allowed); 0 when none.
    static int64_t STOI(const std::string &text);
    static uint64_t StrToULL(const std::string &text);

    static QString StdString2QString(const std::string &utf8);
    static std::string QString2StdString(const QString &text);
    static QString StdString2QString_local(const std::string &local);
    static std::string QString2StdString_local(const QString &text);
    static std::string utf8string2localstring(const std::string &utf8);
    static std::string localstring2utf8string(const std::string &local);
    static std::vector<std::string> QList2List(const QList<QString> &list);

    static std::string StringJoin(const std::vector<std::string> &parts, const std::string &separator);
    // Splits at every occurrence of `separator`, keeping empty pieces
    // ("a;;b;" gives "a", "", "b", ""); an empty text gives no piece.
    static std::vector<std::string> StringSplit(const std::string &text, const std::string &separator);
    // ASCII letters only; other bytes are kept.
    static std::string toLower(const std::string &text);
    // The bare address of the program's "Name<user@host>" or of a bare address,
    // trimmed of blanks and quote marks (textcodec::ReadNameAddress: a '<'
    // inside a quoted name or a closed comment is part of the name).
    static std::string GetRealEmailAddr(const std::string &address);
};
