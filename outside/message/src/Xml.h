#pragma once
// The bounded XML reading and the record encoding shared by all messages.

#include "message/CalendarData.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamAttributes>

#include <memory>
#include <vector>

class QXmlStreamWriter;

namespace message {
namespace detail {

// Bounds on an answer's shape, besides Respond::kMaxBody on its size.
inline constexpr int kMaxDepth = 16;
inline constexpr int kMaxElements = 200000;
inline constexpr int kMaxListItems = 10000;

// One element of a parsed answer: its text is the concatenation of its
// character data; children keep document order.
struct XmlElement {
    QString name;
    QString text;
    QXmlStreamAttributes attributes;
    std::vector<std::unique_ptr<XmlElement>> children;

    // The first child of that name, or null.
    const XmlElement *child(const QString &childName) const;
};

// Parses a whole body within the bounds above; a DTD is refused before
// anything it declares could be used. Null with `error` set on failure.
std::unique_ptr<XmlElement> parseXml(const QByteArray &body, QString &error);

// Checked conversions of an element's text.
bool readInt(const QString &text, int &out);
bool readInt64(const QString &text, qint64 &out);
bool readBool(const QString &text, bool &out);
bool readTime(const QString &text, QDateTime &out);  // empty: null date-time

QString timeText(const QDateTime &time);

void writeCalendar(QXmlStreamWriter &xml, const CalendarData &calendar);
void writeAction(QXmlStreamWriter &xml, const CalendarActionData &action);

// Fills a record from its element; a field that is missing keeps its
// default, one that does not convert fails with `error` naming it.
bool readCalendar(const XmlElement &element, CalendarData &out, QString &error);
bool readAction(const XmlElement &element, CalendarActionData &out, QString &error);

} // namespace detail
} // namespace message
