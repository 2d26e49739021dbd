#pragma once
// Text helpers of the windows: files and resources as text, sizes, addresses
// as shown, HTML escaping and the decoding of a mail's HTML body.

#include <QByteArray>
#include <QDebug>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// The whole text (UTF-8) of a file or a resource (":/..."); "" when unreadable.
QString ReadAllText(const QString &path);

// The application title (it names the single-instance marker and the crash
// reports): "Orvana" until the program sets its own; each edition of the
// main program sets a title of its own at the start of main.
QString GetAppTitle();
void SetAppTitle(const QString &title);

// "0 B", "512 B", "1.5 KB", "20 MB", "1.25 GB": at most three significant
// digits, units of 1024. Negative counts read as 0.
QString GetHumanSize(qint64 bytes);

// "Name <a@b>" -> "a@b"; a bare address stays as it is (trimmed).
QString MailAddress(const QString &address);
// Whether an address as MailAddress gives it names one mailbox (no blank,
// bracket or list separator outside quotes): only such an address is linked,
// carded or answered; any other is shown as written.
bool IsSingleMailAddress(const QString &address);
// "Name <a@b>" -> "Name" (quotes removed); "a@b" -> "a"; "" -> "".
QString MailAddressName(const QString &address);
// The names of a list, empty entries left out, separated by "; ".
QString MailAddressNames(const QStringList &addresses);
QString MailAddressNames(const std::vector<std::string> &addresses);

// A recipient text in its standard form "Name<a@b>" ("a@b" without a name;
// the name's quote marks dropped, and the name quoted when it holds , ; < or
// >), or with `bareAddress` its comparison key: the bare address in lower
// case. "" for a blank text. The text is read in the program's own form
// (textcodec::ReadNameAddress): a '<' inside quotes is the name's, and a
// name's "(...)", '.' and '@' stay as written.
QString ChangeEmailToStandardAddress(const QString &text, bool bareAddress);
// "name<address>" as the program writes it wherever it keeps or shows one
// (textcodec::NameAddressText): the name as it is, quoted only when it holds
// , ; < > or ", so that "Boss <b@x>" stays a name and names no address.
QString NameAddressText(const QString &name, const QString &address);
// The recipients of a typed or pasted list, each as written: split at ',' and
// ';' outside quoted names, comments and angle brackets; a group gives its
// members. At most `most` of them.
QStringList SplitAddressText(const QString &text, int most);

// The first line of a text that is not blank, trimmed ("" when none).
QString FirstLineText(const QString &text);

// The text with & < > " ' written as character references.
QString HtmlEscaped(const QString &text);

// Whether an HTML text names a carriage return by a numeric character
// reference ("&#13;", "&#x0D", with or without leading zeros and the
// semicolon): the only way the document the HTML parser reads from it holds
// one, since a carriage return written as it is reads as a line feed.
bool NamesCarriageReturn(const QString &html);

// A mail's HTML bytes decoded by their charset: GB2312 and GBK read as
// GB18030; an unknown or empty charset reads as UTF-8, or as GB18030 when
// the bytes are not valid UTF-8. Never fails, never drops the text.
QString CompatHtml(const QByteArray &html, const QString &charset);
QString CompatHtml(const std::string &html, const std::string &charset);

// qDebug() << ids prints "std::vector(1, 2, 3)".
QDebug operator<<(QDebug debug, const std::vector<int> &values);
