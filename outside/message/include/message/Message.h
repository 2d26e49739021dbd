#pragma once
// The requests and responses of the mail service's web API (login and
// calendar), as the core's web sessions post them: a Request builds its URL
// and packs its XML body, keeps the network reply it was posted with, and
// makes the matching Respond, which unpacks the reply's body. Nothing here
// touches the network; the session owns the transfer.
//
// URLs. http://host[:port]/[prefix/]api/<path>, or https when the port is 443
// (Qt then verifies the certificate and the host name; nothing turns that
// off). Port 0 means the scheme's default; a host or port that cannot form a
// URL gives an invalid QUrl. The paths are listed at each request below.
//
// Request body, UTF-8:
//   <?xml version="1.0" encoding="UTF-8"?>
//   <request name="<path>"> ...fields... </request>
// Response body:
//   <response><code>2</code><error>text</error> ...fields... </response>
// A record is one element holding one child element per field, named as
// visitCalendarFields / visitActionFields name them (<calendar>, <action>),
// and a list is an element holding one child per item. Values: texts as
// they are; integers in decimal; booleans 0 or 1; date-times as seconds since
// 1970-01-01 UTC in decimal, empty for a null date-time. Gids are decimal
// numbers of at most 19 digits.
//
// Answers are untrusted. A body over kMaxBody, one holding a DTD (and with it
// any entity declaration), nesting deeper than 16, more than 200,000
// elements or 10,000 items in a list, a number, gid, flag or time that does
// not read as one (checked conversions only, no silent 0), or a
// missing required field gives result BadAnswer with an error text, and
// leaves every answer field at its default. A <code> other than 2 is the
// service's own failure: its code and <error> text are answered and no
// other field is read.

#include "message/CalendarData.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QIODevice;
class QNetworkReply;
class QXmlStreamWriter;

namespace message {
namespace detail {
struct XmlElement;
}
}

class Respond;

// Anything that can describe itself in a log line (never a password).
class Message {
public:
    virtual ~Message();
    virtual QString desc() const = 0;
};

class Request : public Message {
public:
    // The path under "api/" (for example "calendar/create").
    virtual QString path() const = 0;
    QUrl url(const QString &host, int port, const QString &prefix) const;

    // Writes the whole XML body; false for a null or unwritable device.
    bool pack(QIODevice *out) const;

    // The response object matching the request's type, tied to it.
    static QSharedPointer<Respond> respond(const QSharedPointer<Request> &request);

    QSharedPointer<QNetworkReply> reply() const { return m_reply; }
    void setReply(const QSharedPointer<QNetworkReply> &reply) { m_reply = reply; }

    QString desc() const override;

protected:
    virtual void writeFields(QXmlStreamWriter &xml) const = 0;
    virtual QSharedPointer<Respond> createRespond() const = 0;

private:
    QSharedPointer<QNetworkReply> m_reply;
};

class Respond : public Message {
public:
    // Result codes: 2 and the service's own codes (3 session error, 4 login
    // refused), and BadAnswer for an answer that cannot be read.
    enum Result { Success = 2, SessionError = 3, Unauthorized = 4, BadAnswer = -1 };
    static constexpr qint64 kMaxBody = 4 * 1024 * 1024;

    // True when the body was read and its code is 2.
    bool unpack(const QByteArray &body);
    // Reads at most kMaxBody + 1 bytes of the device.
    bool unpack(QIODevice *body);

    int result() const { return m_result; }
    QString error() const { return m_error; }
    QSharedPointer<Request> request() const { return m_request; }

    QString desc() const override;

protected:
    using XmlElement = message::detail::XmlElement;
    // Reads the answer's own fields from <response>; false (with the error
    // text set through fail) when one is missing or malformed.
    virtual bool readFields(const XmlElement &response) = 0;
    // Puts every answer field back to its default.
    virtual void clearFields() = 0;
    bool fail(const QString &why);

private:
    friend class Request;
    int m_result = BadAnswer;
    QString m_error = QStringLiteral("no answer read");
    QSharedPointer<Request> m_request;
};

// path "login"; fields <address>, <password>.
// Answer: <name> (the account's name), <cookie> ("name=value").
class LoginRequest : public Request {
public:
    QString address;
    QString password;

    QString path() const override;
    QString desc() const override;

protected:
    void writeFields(QXmlStreamWriter &xml) const override;
    QSharedPointer<Respond> createRespond() const override;
};

class LoginRespond : public Respond {
public:
    QString name;
    QString cookie;

protected:
    bool readFields(const XmlElement &response) override;
    void clearFields() override;
};

// Base of the calendar requests and answers; a calendar answer's code 3 is a
// session error (the session cookie is no longer valid).
class CalendarRequest : public Request {};
class CalendarRespond : public Respond {
protected:
    bool readFields(const XmlElement &) override { return true; }
    void clearFields() override {}
};

// path "calendar/list"; no fields.
// Answer: <calendars> and <shared>, each a list of <calendar>: the
// account's own calendars and those shared with it.
class CalendarListRequest : public CalendarRequest {
public:
    QString path() const override;

protected:
    void writeFields(QXmlStreamWriter &xml) const override;
    QSharedPointer<Respond> createRespond() const override;
};

class CalendarListRespond : public CalendarRespond {
public:
    QList<QSharedPointer<CalendarData>> calendars;
    QList<QSharedPointer<CalendarData>> shared;

protected:
    bool readFields(const XmlElement &response) override;
    void clearFields() override;
};

// path "calendar/create"; field <calendar>. Answer: <gid> of the new calendar.
class CalendarCreateRequest : public CalendarRequest {
public:
    CalendarData calendar;

    QString path() const override;
    QString desc() const override;

protected:
    void writeFields(QXmlStreamWriter &xml) const override;
    QSharedPointer<Respond> createRespond() const override;
};

class CalendarCreateRespond : public CalendarRespond {
public:
    QString gid;

protected:
    bool readFields(const XmlElement &response) override;
    void clearFields() override;
};

// path "calendar/modify"; field <calendar>. Answer: nothing more.
class CalendarModifyRequest : public CalendarRequest {
public:
    CalendarData calendar;

    QString path() const override;
    QString desc() const override;

protected:
    void writeFields(QXmlStreamWriter &xml) const override;
    QSharedPointer<Respond> createRespond() const override;
};

class CalendarModifyRespond : public CalendarRespond {};

// path "calendar/delete"; field <gid>. Answer: nothing more.
class CalendarDeleteRequest : public CalendarRequest {
public:
    qint64 gid = 0;

    QString path() const override;
    QString desc() const override;

protected:
    void writeFields(QXmlStreamWriter &xml) const override;
    QSharedPointer<Respond> createRespond() const override;
};

class CalendarDeleteRespond : public CalendarRespond {};

// path "calendar/action/create"; field <action> (its calendarGid and address
// filled by the session). Answer: <seqNo> (the event's sequence number),
// <createTime> and <modifyTime> (the service's stamps).
class CalendarActionCreateRequest : public CalendarRequest {
public:
    CalendarActionData action;

    QString path() const override;
    QString desc() const override;

protected:
    void writeFields(QXmlStreamWriter &xml) const override;
    QSharedPointer<Respond> createRespond() const override;
};

class CalendarActionCreateRespond : public CalendarRespond {
public:
    int seqNo = 0;
    QDateTime createTime;
    QDateTime modifyTime;

protected:
    bool readFields(const XmlElement &response) override;
    void clearFields() override;
};

// path "calendar/action/update"; field <action>. Answer: <modifyTime>.
class CalendarActionUpdateRequest : public CalendarRequest {
public:
    CalendarActionData action;

    QString path() const override;
    QString desc() const override;

protected:
    void writeFields(QXmlStreamWriter &xml) const override;
    QSharedPointer<Respond> createRespond() const override;
};

class CalendarActionUpdateRespond : public CalendarRespond {
public:
    QDateTime modifyTime;

protected:
    bool readFields(const XmlElement &response) override;
    void clearFields() override;
};

// path "calendar/action/delete"; field <seqNos>, a list of <seqNo>.
// Answer: nothing more.
class CalendarActionDeleteRequest : public CalendarRequest {
public:
    QStringList seqNos;

    QString path() const override;
    QString desc() const override;

protected:
    void writeFields(QXmlStreamWriter &xml) const override;
    QSharedPointer<Respond> createRespond() const override;
};

class CalendarActionDeleteRespond : public CalendarRespond {};

// path "calendar/sync"; fields <time>, <calendarGid>, <flag> (the integer),
// <syncToken>. Answer: <deleted>, a list of <gid> of deleted events;
// <changed>, a list of <gid modifyTime="..."> of changed events; <token>,
// the calendar's new sync token.
class CalendarSyncRequest : public CalendarRequest {
public:
    QDateTime time;
    QString calendarGid;
    int flag = 0;
    QString syncToken;

    QString path() const override;
    QString desc() const override;

protected:
    void writeFields(QXmlStreamWriter &xml) const override;
    QSharedPointer<Respond> createRespond() const override;
};

class CalendarSyncRespond : public CalendarRespond {
public:
    QStringList deletedGids;
    QMap<QString, QDateTime> changedGids;  // gid -> the service's modify time (may be null)
    QString token;

protected:
    bool readFields(const XmlElement &response) override;
    void clearFields() override;
};

// path "calendar/actions"; fields <gids> (a list of <gid>), <calendarGid>,
// <newToken>, <oldToken>. Answer: <actions>, a list of <action>.
class CalendarActionRequest : public CalendarRequest {
public:
    QStringList gids;
    QString calendarGid;
    QString newToken;
    QString oldToken;

    QString path() const override;
    QString desc() const override;

protected:
    void writeFields(QXmlStreamWriter &xml) const override;
    QSharedPointer<Respond> createRespond() const override;
};

class CalendarActionRespond : public CalendarRespond {
public:
    QList<QSharedPointer<CalendarActionData>> actions;

protected:
    bool readFields(const XmlElement &response) override;
    void clearFields() override;
};
