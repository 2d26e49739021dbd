// The web-API messages: URLs, packed requests read back by a server-side
// reader, response fixtures, and hostile answers.
#include "message/Message.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QMap>
#include <QXmlStreamReader>

#include <functional>
#include <type_traits>

namespace {

// What a server would see: every leaf element's text under its path
// ("request/calendar/name"), repeated paths in order, and the root's name
// attribute.
struct ServerView {
    QString requestName;
    // Keyed by the joined path; a list, because items such as "request/seqNos/seqNo" occur several
    // times.
    QMap<QString, QStringList> values;

    // Meant for a path that must occur exactly once. Otherwise it returns a marker such as "<0
    // values>" or "<2 values>", so the comparison in the test fails and shows how many there were.
    QString one(const QString &path) const
    {
        const QStringList v = values.value(path);
        return v.size() == 1 ? v.first() : QStringLiteral("<%1 values>").arg(v.size());
    }
};

// Reads the body with a plain QXmlStreamReader and not with parseXml(), so a fault shared by the
// writer and the parser of the message code cannot hide itself.
ServerView readAsServer(const QByteArray &body)
{
    ServerView view;
    QXmlStreamReader r(body);
    QStringList path;
    QString text;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            if (path.isEmpty())
                view.requestName = r.attributes().value(QStringLiteral("name")).toString();
            path.append(r.name().toString());
            // Dropping the text at each start and end tag keeps a parent's characters out of its
            // children and the other way round.
            text.clear();
            break;
        case QXmlStreamReader::Characters:
            text += r.text();
            break;
        case QXmlStreamReader::EndElement:
            // Stored before the name is removed, while the path still includes the element that
            // ends. Parent elements get an entry too, usually with empty text.
            view.values[path.join(QLatin1Char('/'))].append(text);
            text.clear();
            path.removeLast();
            break;
        default:
            break;
        }
    }
    // A failed expectation does not stop the test, so the view gathered up to the error is still
    // returned.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return view;
}

// Packs into memory. The buffer must be open for writing, as pack() refuses any other device.
QByteArray packed(const Request &request)
{
    QByteArray body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(request.pack(&buffer));
    return body;
}

const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1767261600);  // whole seconds: the wire keeps seconds

// Spells out the expected encoding a second time instead of calling the message code, so a change
// to the format on that side alone makes the tests fail.
template <class T>
QString wireText(const T &v)
{
    if constexpr (std::is_same_v<T, QString>)
        return v;
    else if constexpr (std::is_same_v<T, bool>)
        return v ? QStringLiteral("1") : QStringLiteral("0");
    else if constexpr (std::is_same_v<T, int>)
        return QString::number(v);
    else
        return v.isValid() ? QString::number(v.toSecsSinceEpoch()) : QString();
}

// Every field set to a value of its own, unlike any default.
CalendarData distinctCalendar()
{
    CalendarData c;
    int n = 0;
    // Walking the visitor means that a field added to it is filled here without a change to this
    // function.
    visitCalendarFields(c, [&n](const char *name, auto &v) {
        using T = std::decay_t<decltype(v)>;
        ++n;
        // The markup characters test escaping, and the Chinese text tests that the body really is
        // UTF-8. The name and the counter keep the strings apart, so swapped fields are noticed.
        if constexpr (std::is_same_v<T, QString>)
            v = QStringLiteral("%1 <&> 日历 %2").arg(QLatin1String(name)).arg(n);
        else if constexpr (std::is_same_v<T, bool>)
            v = true;
        else if constexpr (std::is_same_v<T, int>)
            v = 100 + n;
        else
            v = kStart.addSecs(n);
    });
    // The generated string is no gid, and readCalendar() would refuse it. This value is 2^53 + 1,
    // which a double cannot hold, so a detour through floating point would change its last digit.
    c.labelId = QStringLiteral("9007199254740993");
    return c;
}

CalendarActionData distinctAction()
{
    CalendarActionData a;
    int n = 0;
    // Same scheme as the calendar, with other values: strings carry quotes, integers are negative
    // (the first field would get -1001), and times are whole minutes apart.
    visitActionFields(a, [&n](const char *name, auto &v) {
        using T = std::decay_t<decltype(v)>;
        ++n;
        if constexpr (std::is_same_v<T, QString>)
            v = QStringLiteral("%1 \"text\" %2").arg(QLatin1String(name)).arg(n);
        else if constexpr (std::is_same_v<T, bool>)
            v = true;
        else if constexpr (std::is_same_v<T, int>)
            v = -1000 - n;
        else
            v = kStart.addSecs(60 * n);
    });
    // Both must be decimal, or readAction() would refuse the record when it is read back.
    a.calendarGid = QStringLiteral("4711");
    a.actionGid = QStringLiteral("815");
    return a;
}

template <class R, class Visit>
void expectRecordOnWire(const ServerView &view, const QString &prefix, const R &record, Visit visit)
{
    int fields = 0;
    // Looks each field up under the prefix, so a field that is missing or written twice fails
    // under its own name.
    visit(record, [&](const char *name, const auto &v) {
        ++fields;
        EXPECT_EQ(view.one(prefix + QLatin1String(name)), wireText(v)) << name;
    });
    // Without this a visitor that visits nothing would let the test pass.
    EXPECT_GT(fields, 0);
}

} // namespace

TEST(CalendarMessageUrl, SchemeHostPortAndPath)
{
    CalendarSyncRequest sync;
    // A port other than 0, 80 and 443 is spelled out in the URL.
    EXPECT_EQ(sync.url(QStringLiteral("mail.example.com"), 8080, QString()).toString(),
              QStringLiteral("http://mail.example.com:8080/api/calendar/sync"));
    // 443 switches to https, and as the default port of that scheme it is left out.
    EXPECT_EQ(sync.url(QStringLiteral("mail.example.com"), 443, QString()).toString(),
              QStringLiteral("https://mail.example.com/api/calendar/sync"));
    // The prefix has slashes on both sides, yet the result has single ones.
    EXPECT_EQ(sync.url(QStringLiteral("mail.example.com"), 80, QStringLiteral("/webmail/")).toString(),
              QStringLiteral("http://mail.example.com/webmail/api/calendar/sync"));
    // Port 0 stands for an unnamed port and keeps plain http.
    EXPECT_EQ(LoginRequest().url(QStringLiteral("127.0.0.1"), 0, QString()).toString(),
              QStringLiteral("http://127.0.0.1/api/login"));
    // The three refusals: an empty host, a host with forbidden characters and a port above 65535.
    EXPECT_FALSE(sync.url(QString(), 80, QString()).isValid());
    EXPECT_FALSE(sync.url(QStringLiteral("bad host/x"), 80, QString()).isValid());
    EXPECT_FALSE(sync.url(QStringLiteral("mail.example.com"), 70000, QString()).isValid());
}

TEST(CalendarMessagePack, RecordsTravelWithEveryField)
{
    CalendarCreateRequest create;
    create.calendar = distinctCalendar();
    // The record is compared with the object that was packed, so the test goes through path(),
    // writeFields() and the encoder together.
    ServerView v = readAsServer(packed(create));
    EXPECT_EQ(v.requestName, QStringLiteral("calendar/create"));
    expectRecordOnWire(v, QStringLiteral("request/calendar/"), create.calendar,
                       [](const CalendarData &r, auto &&f) { visitCalendarFields(r, f); });

    CalendarModifyRequest modify;
    modify.calendar = distinctCalendar();
    v = readAsServer(packed(modify));
    EXPECT_EQ(v.requestName, QStringLiteral("calendar/modify"));
    expectRecordOnWire(v, QStringLiteral("request/calendar/"), modify.calendar,
                       [](const CalendarData &r, auto &&f) { visitCalendarFields(r, f); });

    CalendarActionCreateRequest actionCreate;
    actionCreate.action = distinctAction();
    v = readAsServer(packed(actionCreate));
    EXPECT_EQ(v.requestName, QStringLiteral("calendar/action/create"));
    expectRecordOnWire(v, QStringLiteral("request/action/"), actionCreate.action,
                       [](const CalendarActionData &r, auto &&f) { visitActionFields(r, f); });
    // expectRecordOnWire() walks the same visitor as the writer, so a field dropped from the
    // visitor would go unnoticed by it. The fixed count catches that. The prefix ends in a slash
    // and so leaves out the entry for the <action> element itself.
    int leaves = 0;
    for (auto it = v.values.constBegin(); it != v.values.constEnd(); ++it)
        leaves += it.key().startsWith(QStringLiteral("request/action/")) ? 1 : 0;
    EXPECT_EQ(leaves, 38);

    CalendarActionUpdateRequest actionUpdate;
    actionUpdate.action = distinctAction();
    v = readAsServer(packed(actionUpdate));
    EXPECT_EQ(v.requestName, QStringLiteral("calendar/action/update"));
    expectRecordOnWire(v, QStringLiteral("request/action/"), actionUpdate.action,
                       [](const CalendarActionData &r, auto &&f) { visitActionFields(r, f); });
}

TEST(CalendarMessagePack, PlainRequestsTravelWithEveryField)
{
    LoginRequest login;
    login.address = QStringLiteral("user@example.com");
    // Holds the characters that XML has to escape in text, plus a quote.
    login.password = QStringLiteral("p<a>ss&\"word");
    ServerView v = readAsServer(packed(login));
    EXPECT_EQ(v.requestName, QStringLiteral("login"));
    EXPECT_EQ(v.one(QStringLiteral("request/address")), login.address);
    EXPECT_EQ(v.one(QStringLiteral("request/password")), login.password);
    // "word" is the tail of the password, so this also catches a description that shows just part
    // of it.
    EXPECT_FALSE(login.desc().contains(QStringLiteral("word"))) << "a log line never holds the password";

    CalendarDeleteRequest del;
    // Again 2^53 + 1, to show that the numeric gid is written with all its digits.
    del.gid = 9007199254740993LL;
    v = readAsServer(packed(del));
    EXPECT_EQ(v.one(QStringLiteral("request/gid")), QStringLiteral("9007199254740993"));

    CalendarActionDeleteRequest actionDelete;
    actionDelete.seqNos = QStringList{QStringLiteral("12"), QStringLiteral("34")};
    v = readAsServer(packed(actionDelete));
    // The whole list is compared, which checks both the number of items and their order.
    EXPECT_EQ(v.values.value(QStringLiteral("request/seqNos/seqNo")), actionDelete.seqNos);

    CalendarSyncRequest sync;
    sync.time = kStart;
    sync.calendarGid = QStringLiteral("4711");
    sync.flag = 7;
    // The ampersand checks that tokens are escaped like other text.
    sync.syncToken = QStringLiteral("tok&en");
    v = readAsServer(packed(sync));
    EXPECT_EQ(v.requestName, QStringLiteral("calendar/sync"));
    EXPECT_EQ(v.one(QStringLiteral("request/time")), QString::number(kStart.toSecsSinceEpoch()));
    EXPECT_EQ(v.one(QStringLiteral("request/calendarGid")), sync.calendarGid);
    EXPECT_EQ(v.one(QStringLiteral("request/flag")), QStringLiteral("7"));
    EXPECT_EQ(v.one(QStringLiteral("request/syncToken")), sync.syncToken);

    CalendarActionRequest actions;
    actions.gids = QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    actions.calendarGid = QStringLiteral("4711");
    actions.newToken = QStringLiteral("new");
    actions.oldToken = QStringLiteral("old");
    v = readAsServer(packed(actions));
    EXPECT_EQ(v.requestName, QStringLiteral("calendar/actions"));
    EXPECT_EQ(v.values.value(QStringLiteral("request/gids/gid")), actions.gids);
    EXPECT_EQ(v.one(QStringLiteral("request/calendarGid")), actions.calendarGid);
    EXPECT_EQ(v.one(QStringLiteral("request/newToken")), actions.newToken);
    EXPECT_EQ(v.one(QStringLiteral("request/oldToken")), actions.oldToken);

    // Has no fields, so the name attribute is all there is to check.
    v = readAsServer(packed(CalendarListRequest()));
    EXPECT_EQ(v.requestName, QStringLiteral("calendar/list"));

    EXPECT_FALSE(login.pack(nullptr));
}

namespace {

// Takes a request through the full path of respond() and unpack(), then returns the response as
// the type the test expects. The outcome of unpack() is not checked here, since some callers pass
// a refusal; they look at result().
template <class R>
QSharedPointer<R> answer(const QSharedPointer<Request> &request, const QByteArray &body)
{
    QSharedPointer<Respond> r = Request::respond(request);
    EXPECT_TRUE(r);
    EXPECT_EQ(r->request(), request);
    r->unpack(body);
    // Null when createRespond() made another type. The cast pointer shares ownership, so the
    // object lives on after r is gone.
    QSharedPointer<R> typed = r.template dynamicCast<R>();
    EXPECT_TRUE(typed) << "the response type matches the request";
    return typed;
}

// The default code 2 is the one the tests use for success. The fields are inserted as raw XML, so
// a caller can also pass broken ones.
QByteArray response(const QByteArray &fields, int code = 2)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><code>" + QByteArray::number(code)
        + "</code><error></error>" + fields + "</response>";
}

// Builds a record by hand instead of with writeRecord(), so reading is tested apart from writing.
// The callback receives a function that appends one field, which lets a test give all fields or
// just a few.
QByteArray recordXml(const char *tag, const std::function<void(const std::function<void(const char *, QString)> &)> &fields)
{
    QByteArray x = "<" + QByteArray(tag) + ">";
    fields([&x](const char *name, const QString &text) {
        // Values go through HTML escaping, which covers the angle brackets, ampersands and quotes
        // in the distinct records.
        x += "<" + QByteArray(name) + ">" + text.toHtmlEscaped().toUtf8() + "</" + QByteArray(name) + ">";
    });
    return x + "</" + QByteArray(tag) + ">";
}

} // namespace

TEST(CalendarMessageUnpack, LoginAndChangeAnswers)
{
    // The cookie contains two equals signs and must come back whole.
    auto login = answer<LoginRespond>(QSharedPointer<LoginRequest>::create(),
                                      response("<name>张三</name><cookie>SID=abc=d</cookie>"));
    EXPECT_EQ(login->result(), 2);
    EXPECT_EQ(login->name, QStringLiteral("张三"));
    EXPECT_EQ(login->cookie, QStringLiteral("SID=abc=d"));

    // The blanks around the gid are trimmed by the reader.
    auto create = answer<CalendarCreateRespond>(QSharedPointer<CalendarCreateRequest>::create(),
                                                response("<gid> 123456789012 </gid>"));
    EXPECT_EQ(create->result(), 2);
    EXPECT_EQ(create->gid, QStringLiteral("123456789012"));

    // The two times are 1767261660 - 1767261600 = 60 seconds apart, so a mix-up of creation and
    // modification would show.
    auto actionCreate = answer<CalendarActionCreateRespond>(
        QSharedPointer<CalendarActionCreateRequest>::create(),
        response("<seqNo>77</seqNo><createTime>1767261600</createTime><modifyTime>1767261660</modifyTime>"));
    EXPECT_EQ(actionCreate->result(), 2);
    EXPECT_EQ(actionCreate->seqNo, 77);
    EXPECT_EQ(actionCreate->createTime, kStart);
    EXPECT_EQ(actionCreate->modifyTime, kStart.addSecs(60));

    auto actionUpdate = answer<CalendarActionUpdateRespond>(QSharedPointer<CalendarActionUpdateRequest>::create(),
                                                            response("<modifyTime>1767261600</modifyTime>"));
    EXPECT_EQ(actionUpdate->result(), 2);
    EXPECT_EQ(actionUpdate->modifyTime, kStart);

    // These answers carry no fields: a code and an empty <error> are enough for success. They are
    // taken as CalendarRespond, since nothing of the concrete type is looked at.
    for (const QSharedPointer<Request> &r : {QSharedPointer<Request>(QSharedPointer<CalendarDeleteRequest>::create()),
                                             QSharedPointer<Request>(QSharedPointer<CalendarModifyRequest>::create()),
                                             QSharedPointer<Request>(QSharedPointer<CalendarActionDeleteRequest>::create())}) {
        auto plain = answer<CalendarRespond>(r, response(""));
        EXPECT_EQ(plain->result(), 2) << r->desc().toStdString();
    }
}

TEST(CalendarMessageUnpack, ServiceCodesAndErrorText)
{
    // A valid calendar is included on purpose: with code 3 it must be ignored.
    auto session = answer<CalendarRespond>(QSharedPointer<CalendarListRequest>::create(),
                                           response("<calendars><calendar><name>x</name></calendar></calendars>", 3));
    EXPECT_EQ(session->result(), 3);
    auto list = session.dynamicCast<CalendarListRespond>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->calendars.isEmpty()) << "a failed answer's fields are not read";

    QSharedPointer<Respond> refused = Request::respond(QSharedPointer<LoginRequest>::create());
    // Here the service gives a text of its own, which has to reach error() unchanged beside the
    // code.
    EXPECT_FALSE(refused->unpack(QByteArray("<response><code>4</code><error>密码错误</error></response>")));
    EXPECT_EQ(refused->result(), 4);
    EXPECT_EQ(refused->error(), QStringLiteral("密码错误"));

    // A null request yields a null response and no crash.
    EXPECT_FALSE(Request::respond(QSharedPointer<Request>()));
}

TEST(CalendarMessageUnpack, CalendarListWithBothLists)
{
    const CalendarData own = distinctCalendar();
    QByteArray calendars = "<calendars>";
    // The same calendar is written twice, so that the count and the second entry can be checked.
    for (int i = 0; i < 2; ++i)
        calendars += recordXml("calendar", [&](const auto &put) {
            visitCalendarFields(own, [&](const char *name, const auto &v) { put(name, wireText(v)); });
        });
    calendars += "</calendars><shared>"
        + recordXml("calendar", [](const auto &put) {
              // Sets two fields only; the rest must come from the defaults of CalendarData.
              put("labelId", QStringLiteral("55"));
              put("name", QStringLiteral("共享"));
          })
        + "</shared>";
    auto list = answer<CalendarListRespond>(QSharedPointer<CalendarListRequest>::create(), response(calendars));
    // ASSERT is used for the result and the sizes because the lines below index into the lists.
    ASSERT_EQ(list->result(), 2) << list->error().toStdString();
    ASSERT_EQ(list->calendars.size(), 2);
    int compared = 0;
    // A visitor sees one record at a time, so the two are paired by a nested walk: for each field
    // read, the expected record is searched for the same name. Entry 1 is compared, not entry 0,
    // to cover the later item as well.
    visitCalendarFields(*list->calendars.at(1), [&](const char *name, const auto &got) {
        visitCalendarFields(own, [&](const char *n, const auto &want) {
            // Fields of different types are skipped at compile time, as EXPECT_EQ could not be
            // built for every such pair.
            if constexpr (std::is_same_v<std::decay_t<decltype(got)>, std::decay_t<decltype(want)>>)
                if (qstrcmp(n, name) == 0) {
                    EXPECT_EQ(got, want) << name;
                    ++compared;
                }
        });
    });
    // Counts the pairs that met. A field whose name or type found no partner would otherwise be
    // skipped without a sound.
    EXPECT_EQ(compared, 16);
    ASSERT_EQ(list->shared.size(), 1);
    EXPECT_EQ(list->shared.at(0)->labelId, QStringLiteral("55"));
    EXPECT_EQ(list->shared.at(0)->name, QStringLiteral("共享"));
    EXPECT_EQ(list->shared.at(0)->checkState, 2) << "missing fields keep their defaults";
}

TEST(CalendarMessageUnpack, SyncAndEventAnswers)
{
    // The token comes last in this answer, which shows that the reader goes by name and not by
    // position.
    auto sync = answer<CalendarSyncRespond>(
        QSharedPointer<CalendarSyncRequest>::create(),
        response("<deleted><gid>1</gid><gid>2</gid></deleted>"
                 "<changed><gid modifyTime=\"1767261600\">30</gid><gid>10</gid></changed><token>t-2</token>"));
    ASSERT_EQ(sync->result(), 2) << sync->error().toStdString();
    EXPECT_EQ(sync->deletedGids, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The gids were sent as 30, 10 and are expected in sorted order.
    EXPECT_EQ(sync->changedGids.keys(), (QStringList{QStringLiteral("10"), QStringLiteral("30")}));
    EXPECT_EQ(sync->changedGids.value(QStringLiteral("30")), kStart);
    // This gid had no modifyTime attribute; it is kept, with a null time.
    EXPECT_FALSE(sync->changedGids.value(QStringLiteral("10")).isValid());
    EXPECT_EQ(sync->token, QStringLiteral("t-2"));

    const CalendarActionData event = distinctAction();
    const QByteArray actions = "<actions>"
        + recordXml("action", [&](const auto &put) {
              // The event is encoded with wireText(), so null times, booleans and numbers take the
              // form the tests expect on the wire.
              visitActionFields(event, [&](const char *name, const auto &v) { put(name, wireText(v)); });
          })
        + "</actions>";
    auto got = answer<CalendarActionRespond>(QSharedPointer<CalendarActionRequest>::create(), response(actions));
    ASSERT_EQ(got->result(), 2) << got->error().toStdString();
    ASSERT_EQ(got->actions.size(), 1);
    int compared = 0;
    // The same nested walk as for calendars, here over the fields of an event.
    visitActionFields(*got->actions.at(0), [&](const char *name, const auto &value) {
        visitActionFields(event, [&](const char *n, const auto &want) {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::decay_t<decltype(want)>>)
                if (qstrcmp(n, name) == 0) {
                    EXPECT_EQ(value, want) << name;
                    ++compared;
                }
        });
    });
    // Equal to the number of leaves counted in the packed request, so reading and writing cover
    // the same number of fields.
    EXPECT_EQ(compared, 38);
}

namespace {

// One bad answer: a label for the failure message, the request that decides which reader is used,
// and the body.
struct Hostile {
    const char *what;
    QSharedPointer<Request> request;
    QByteArray body;
};

// Nests this many elements below the root. With kMaxDepth at 16 and the root as the first level,
// 15 would pass and the 16th is refused.
QByteArray nested(int depth)
{
    QByteArray b = "<response><code>2</code>";
    for (int i = 0; i < depth; ++i)
        b += "<a>";
    for (int i = 0; i < depth; ++i)
        b += "</a>";
    return b + "</response>";
}

// Each entity repeats the one before it ten times, so e9 would expand to 10^9 copies of "lol",
// about 3 GB of text. The parser has to stop at the declaration, before <name> is reached.
QByteArray entityBomb()
{
    QByteArray b = "<?xml version=\"1.0\"?>\n<!DOCTYPE response [\n<!ENTITY e0 \"lol\">\n";
    for (int i = 1; i < 10; ++i)
        b += "<!ENTITY e" + QByteArray::number(i) + " \"" + QByteArray("&e" + QByteArray::number(i - 1) + ";").repeated(10)
            + "\">\n";
    return b + "]>\n<response><code>2</code><name>&e9;</name><cookie>c</cookie></response>";
}

// All items are plain numbers and the token is present, so the length of the list is the one thing
// that can make this answer fail.
QByteArray manyItems(int n)
{
    QByteArray b = "<response><code>2</code><token>t</token><deleted>";
    for (int i = 0; i < n; ++i)
        b += "<gid>" + QByteArray::number(i + 1) + "</gid>";
    return b + "</deleted></response>";
}

// Well formed and complete as a login answer, with 10 * 1024 * 1024 = 10485760 characters in the
// name, so the refusal can come from the size alone.
QByteArray huge()
{
    QByteArray b = "<response><code>2</code><name>";
    b += QByteArray(10 * 1024 * 1024, 'x');
    return b + "</name><cookie>c</cookie></response>";
}

} // namespace

TEST(CalendarMessageUnpack, HostileAnswersFailCleanly)
{
    // Each call makes a new request, so the cases share no object.
    const auto login = [] { return QSharedPointer<Request>(QSharedPointer<LoginRequest>::create()); };
    const auto sync = [] { return QSharedPointer<Request>(QSharedPointer<CalendarSyncRequest>::create()); };
    const auto actions = [] { return QSharedPointer<Request>(QSharedPointer<CalendarActionRequest>::create()); };
    const auto create = [] { return QSharedPointer<Request>(QSharedPointer<CalendarCreateRequest>::create()); };
    const auto actionCreate = [] { return QSharedPointer<Request>(QSharedPointer<CalendarActionCreateRequest>::create()); };
    // The truncated case cuts 12 bytes from this: the 11 of the closing response tag and the last
    // bracket of the cookie's closing tag.
    const QByteArray goodLogin = response("<name>n</name><cookie>SID=1</cookie>");
    // The cases follow the order of the checks: the body as a whole, the root and code, single
    // fields of each answer type, then the limits on depth, entities, list length and size. A
    // value such as 99999999999 is all digits but does not fit an int.
    const Hostile cases[] = {
        {"empty", login(), QByteArray()},
        {"not XML", login(), "HTTP/1.1 500 oops"},
        {"truncated", login(), goodLogin.left(goodLogin.size() - 12)},
        {"wrong root", login(), "<answer><code>2</code></answer>"},
        {"code missing", login(), "<response><name>n</name><cookie>c</cookie></response>"},
        {"code not a number", login(), "<response><code>two</code><name>n</name><cookie>c</cookie></response>"},
        {"login field missing", login(), response("<name>n</name>")},
        {"gid not decimal", create(), response("<gid>12a</gid>")},
        {"gid too long", create(), response("<gid>12345678901234567890</gid>")},
        {"seqNo not a number", actionCreate(), response("<seqNo>7x</seqNo>")},
        {"seqNo overflows", actionCreate(), response("<seqNo>99999999999</seqNo>")},
        {"time not a number", actionCreate(), response("<seqNo>7</seqNo><createTime>yesterday</createTime>")},
        {"negative time", actionCreate(), response("<seqNo>7</seqNo><createTime>-5</createTime>")},
        {"deleted gid not decimal", sync(), response("<deleted><gid>1;DROP</gid></deleted><token>t</token>")},
        {"changed time mistyped", sync(), response("<changed><gid modifyTime=\"x\">1</gid></changed><token>t</token>")},
        {"sync token missing", sync(), response("<deleted><gid>1</gid></deleted>")},
        {"event field mistyped", actions(), response("<actions><action><remindUnit>soon</remindUnit></action></actions>")},
        {"event bool mistyped", actions(), response("<actions><action><allDay>maybe</allDay></action></actions>")},
        {"event gid not decimal", actions(), response("<actions><action><actionGid>x1</actionGid></action></actions>")},
        {"10,000 deep", sync(), nested(10000)},
        {"entity bomb", login(), entityBomb()},
        {"external entity", login(), "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                     "<response><code>2</code><name>&x;</name><cookie>c</cookie></response>"},
        {"undeclared entity", login(), response("<name>&x;</name><cookie>c</cookie>")},
        {"list too long", sync(), manyItems(10001)},
        {"10 MiB", login(), huge()},
    };
    for (const Hostile &c : cases) {
        QSharedPointer<Respond> r = Request::respond(c.request);
        EXPECT_FALSE(r->unpack(c.body)) << c.what;
        // BadAnswer, and not the code 2 that many of these bodies carry: a success code does not
        // count if the fields cannot be read.
        EXPECT_EQ(r->result(), Respond::BadAnswer) << c.what;
        EXPECT_FALSE(r->error().isEmpty()) << c.what;
        // The cast is null for the other answer types, so each block checks the cases of its own
        // type.
        if (auto l = r.dynamicCast<LoginRespond>()) {
            EXPECT_TRUE(l->name.isEmpty()) << c.what;
            EXPECT_TRUE(l->cookie.isEmpty()) << c.what;
        }
        // These checks have weight where reading began well: in the list that is too long, the
        // token and 10000 gids are stored before item 10001 fails, and clearFields() has to remove
        // them.
        if (auto s = r.dynamicCast<CalendarSyncRespond>()) {
            EXPECT_TRUE(s->deletedGids.isEmpty()) << c.what << ": no half-filled answer";
            EXPECT_TRUE(s->changedGids.isEmpty()) << c.what;
            EXPECT_TRUE(s->token.isEmpty()) << c.what;
        }
        if (auto a = r.dynamicCast<CalendarActionRespond>()) {
            EXPECT_TRUE(a->actions.isEmpty()) << c.what;
        }
    }

    // The list bound is not a limit on ordinary answers.
    QSharedPointer<Respond> full = Request::respond(sync());
    // Exactly at the bound, one item fewer than the case that fails above.
    EXPECT_TRUE(full->unpack(manyItems(10000))) << full->error().toStdString();
}

TEST(CalendarMessageUnpack, DeviceIsReadOnlyUpToTheCap)
{
    // Longer than the cap, so the position afterwards tells how much was taken from the device.
    QByteArray body = huge();
    QBuffer device(&body);
    device.open(QIODevice::ReadOnly);
    QSharedPointer<Respond> r = Request::respond(QSharedPointer<LoginRequest>::create());
    EXPECT_FALSE(r->unpack(&device));
    EXPECT_EQ(r->result(), Respond::BadAnswer);
    // One byte past the cap is what unpack() needs to notice the excess; the rest of the body
    // stays unread.
    EXPECT_EQ(device.pos(), Respond::kMaxBody + 1);

    QByteArray good = response("<name>n</name><cookie>SID=1</cookie>");
    QBuffer small(&good);
    small.open(QIODevice::ReadOnly);
    // The same response object is used again after its failure, which works because unpack()
    // starts with a reset.
    EXPECT_TRUE(r->unpack(&small));
    // The cast names the device overload, which must report a null device as a failure.
    EXPECT_FALSE(r->unpack(static_cast<QIODevice *>(nullptr)));
}
