// The web session's protocol against a scripted HTTP server: posting, the
// login cookie, the queue and the routing of every kind of answer.
#include "CalendarSessionFixture.h"

namespace {

using CalendarSessionHttp = CalendarSessionFixture;

QSharedPointer<Request> listRequest()
{
    return QSharedPointer<CalendarListRequest>::create();
}

// The gid is what tells the deletes apart: the scripts pick an answer by it, and the checks read
// it back from the posted body with field("gid").
QSharedPointer<Request> deleteRequest(qint64 gid)
{
    auto r = QSharedPointer<CalendarDeleteRequest>::create();
    r->gid = gid;
    return r;
}

TEST_F(CalendarSessionHttp, MadeFromTheAccountsServiceEntry)
{
    EXPECT_EQ(session->host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(session->port(), server.port());
    EXPECT_EQ(session->address(), QStringLiteral("ann@example.com"));
    // 13 is the state of a session without a login. Later tests see it come back when the login's
    // retries run out and when the service reports a session error.
    EXPECT_EQ(session->state(), 13);
    EXPECT_EQ(accounts.asked, QStringList{QStringLiteral("ann@example.com")});
    EXPECT_EQ(session->login(), 4);

    // Without a host every post fails at once, and nothing waits for it.
    accounts.host.clear();
    // Made only after the host is emptied, because the accounts entry is read while the session is
    // built. Its state is then 14, not the 13 of the session above.
    CalendarSession noHost(FakeAccounts::kAccount);
    EXPECT_EQ(noHost.state(), 14);
    noHost.sendLogin(FakeAccounts::kAccount);
    // The wait ends as soon as the state is anything but 15. Which number follows is left open; it
    // must only not be 2, the state of a successful login.
    EXPECT_TRUE(waitUntil([&noHost] { return noHost.state() != 15; }));
    EXPECT_NE(noHost.state(), 2);
    EXPECT_EQ(noHost.pendingCount(), 0);
}

TEST_F(CalendarSessionHttp, PostsXmlAndCarriesTheCookieAfterLogin)
{
    server.script = [](const Hit &hit) {
        if (hit.path == "/api/login")
            return Answer{Answer::Reply, loginAnswer("SID=abc", "Ann Lee"), 0};
        return Answer{Answer::Reply, serviceAnswer(""), 0};
    };
    ASSERT_EQ(session->addRequest(deleteRequest(11)), 0);
    // That nothing is sent can only be shown by letting time pass. A request that ignored the
    // missing login would be in server.hits by the end of this wait.
    spin(200);
    EXPECT_TRUE(server.hits.empty()) << "nothing leaves before a login";

    logIn();
    EXPECT_EQ(session->state(), 2);
    // The id is the part of the cookie after "=", so "SID=abc" gives "abc".
    EXPECT_EQ(session->sessionId(), QStringLiteral("abc"));
    EXPECT_EQ(session->address(), QStringLiteral("Ann Lee"));
    ASSERT_TRUE(drained());
    // The login comes first although the delete was queued before it: the delete left only once
    // there was a session id to send.
    ASSERT_EQ(server.hits.size(), 2u);
    const Hit &login = server.hits[0];
    EXPECT_EQ(login.path, "/api/login");
    EXPECT_EQ(login.field("address"), QStringLiteral("ann@example.com"));
    EXPECT_EQ(login.field("password"), QStringLiteral("s3cret"));
    EXPECT_TRUE(login.header("Cookie").isEmpty());
    const Hit &del = server.hits[1];
    EXPECT_EQ(del.path, "/api/calendar/delete");
    EXPECT_EQ(del.field("gid"), QStringLiteral("11"));
    // The id goes back under another name than it came with: received as "SID=abc", sent as
    // "VXKEY=abc".
    EXPECT_EQ(del.header("Cookie"), "VXKEY=abc");
    for (const Hit &hit : server.hits) {
        EXPECT_EQ(hit.header("Content-Type"), "application/xml;charset= UTF-8") << hit.path.constData();
        EXPECT_TRUE(hit.head.startsWith("POST ")) << hit.path.constData();
    }
}

TEST_F(CalendarSessionHttp, CookieTextsOfTheLoginAnswer)
{
    // The rows run in order on one session, and the order matters. "SID=a=b" leaves "a", the text
    // between the first two "=" signs, and the row after it, which has no "=", must still find
    // that "a". The last row sets the "xyz" that the delete below carries.
    struct Case {
        const char *cookie;
        const char *sessionId;
    } const cases[] = {
        {"SID=abc", "abc"},
        {"SID=a=b", "a"},
        {"SID", "a"},  // no "=": the previous id stays
        {"SID=", ""},
        {"SID=xyz", "xyz"},
    };
    for (const Case &c : cases) {
        // The lambda refers to the row of this pass, so it must not serve a later one. Each pass
        // installs its own script, and the one set after the loop refers to no row.
        server.script = [&c](const Hit &) { return Answer{Answer::Reply, loginAnswer(c.cookie), 0}; };
        logIn();
        // An empty id and a cookie without "=" still count as a login; only the id differs.
        EXPECT_EQ(session->state(), 2) << c.cookie;
        EXPECT_EQ(session->sessionId(), QString::fromUtf8(c.sessionId)) << c.cookie;
    }
    server.script = [](const Hit &) { return Answer{Answer::Reply, serviceAnswer(""), 0}; };
    session->addRequest(deleteRequest(1));
    ASSERT_TRUE(drained());
    EXPECT_EQ(server.hits.back().header("Cookie"), "VXKEY=xyz");
}

TEST_F(CalendarSessionHttp, UnusableCookieIsNoLogin)
{
    // One value of 1025 characters, one with a semicolon and a space, and one with a tab. Such a
    // cookie fails the whole login, unlike the odd but usable texts of the test before.
    const QByteArray cookies[] = {"SID=" + QByteArray(1025, 'k'), "SID=abc; Path=/evil", "SID=a\tb"};
    for (const QByteArray &cookie : cookies) {
        server.script = [&cookie](const Hit &) { return Answer{Answer::Reply, loginAnswer(cookie), 0}; };
        // Emptied on each pass, so that the message found below was written for this cookie and
        // not for the one before.
        s_log.clear();
        logIn();
        EXPECT_NE(session->state(), 2) << cookie.left(20).constData();
        EXPECT_TRUE(session->sessionId().isEmpty());
        EXPECT_TRUE(logged(QStringLiteral("unusable cookie")));
    }
    session->addRequest(deleteRequest(1));
    spin(200);
    EXPECT_EQ(server.count("/api/calendar/delete"), 0) << "the queue waits for a real login";
}

TEST_F(CalendarSessionHttp, QueueRefusesDoublesAndLeavesInOrderOneAtATime)
{
    afterLogin([](const Hit &hit) {
        return Answer{Answer::Reply, serviceAnswer(""), 50};
    });
    // Kept in a variable because the test needs this very object again: to add it twice, to
    // compare it with nextUnsent() and to post it by hand.
    const QSharedPointer<Request> first = deleteRequest(1);
    EXPECT_EQ(session->addRequest(first), 0);
    EXPECT_EQ(session->addRequest(first), -1);
    EXPECT_EQ(session->addRequest(QSharedPointer<Request>()), -1);
    EXPECT_EQ(session->addRequest(deleteRequest(2)), 0);
    EXPECT_EQ(session->addRequest(deleteRequest(3)), 0);
    // The repeated request and the null one left no trace: five calls, three entries.
    EXPECT_EQ(session->pendingCount(), 3);
    EXPECT_EQ(session->nextUnsent(), first);

    logIn();
    // Two hits are the login and the first delete. The count rests there until that delete is
    // answered, because the second one waits for it.
    ASSERT_TRUE(waitUntil([this] { return server.hits.size() == 2; }));
    // The first is on the wire: posting it again sends nothing.
    EXPECT_TRUE(first->reply() && first->reply()->isRunning());
    // The result is 0 although nothing new is sent. The proof comes with the total of four hits
    // below: one login and three deletes, where a second post would have made five.
    EXPECT_EQ(session->post(first), 0);
    EXPECT_NE(session->nextUnsent(), first);
    ASSERT_TRUE(drained());
    ASSERT_EQ(server.hits.size(), 4u);
    // hits[0] is the login, so the index of each delete is also its gid, and the loop checks the
    // order of sending as well.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(server.hits[i].field("gid"), QString::number(i));
        EXPECT_EQ(server.hits[i].openBefore, 0) << "request " << i << " left while another was out";
    }
}

TEST_F(CalendarSessionHttp, LoginRefusedReportsTheAccountAndTheQueueWaits)
{
    server.script = [](const Hit &) { return Answer{Answer::Reply, serviceAnswer("", 4, "refused"), 0}; };
    session->addRequest(deleteRequest(1));
    logIn();
    EXPECT_EQ(session->state(), 4);
    ASSERT_EQ(refusals.size(), 1u);
    // The two numbers differ: the service's code 4 becomes the session's state, while the refusal
    // is reported with 5. The service's text "refused" is not handed on, as the next check shows.
    EXPECT_EQ(refusals[0], std::make_pair(FakeAccounts::kAccount, 5));
    EXPECT_TRUE(refusalTexts[0].isEmpty());
    EXPECT_EQ(session->address(), QStringLiteral("ann@example.com")) << "a refusal keeps the address";
    spin(150);
    EXPECT_EQ(server.hits.size(), 1u);
    EXPECT_TRUE(logged(QStringLiteral("UNAUTHORIZED")));
}

TEST_F(CalendarSessionHttp, OtherLoginFailureIsLoggedOnly)
{
    server.script = [](const Hit &) { return Answer{Answer::Reply, serviceAnswer("", 7, "down"), 0}; };
    logIn();
    // The service's code becomes the state here too, but only code 4 is reported as a refusal of
    // the account. For 7 the log is the only trace.
    EXPECT_EQ(session->state(), 7);
    EXPECT_TRUE(refusals.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(logged(QStringLiteral("fail:")));
}

TEST_F(CalendarSessionHttp, LoginTimeOutsAreRetriedThreeTimesThenLeft)
{
    server.script = [](const Hit &) { return Answer{Answer::Stall, {}, 0}; };
    session->setTransferTimeout(150);
    session->sendLogin(FakeAccounts::kAccount);
    // Both conditions are needed: with the fourth hit alone, that login could still be open. The
    // state returns to 13 only when it too has timed out.
    ASSERT_TRUE(waitUntil([this] { return server.hits.size() == 4 && session->state() == 13; }));
    // 700 is more than four time-outs of 150 together, so a fifth login would show up in this
    // wait.
    spin(700);
    EXPECT_EQ(server.hits.size(), 4u) << "one login and three retries";
    EXPECT_EQ(session->state(), 13);
    // Login retries are not entries of the queue, so nothing is left pending when they end.
    EXPECT_EQ(session->pendingCount(), 0);
    EXPECT_TRUE(logged(QStringLiteral("no retry")));

    // A later login starts its own retries, and one that answers ends them.
    int logins = 0;
    // Counted apart from server.hits, which still holds the four logins from above. Only the first
    // of the new logins stalls.
    server.script = [&logins](const Hit &) {
        return ++logins == 1 ? Answer{Answer::Stall, {}, 0} : Answer{Answer::Reply, loginAnswer("SID=late"), 0};
    };
    session->sendLogin(FakeAccounts::kAccount);
    // The stalled login ends by its short time-out; the retries that follow
    // may take as long as a busy machine needs.
    ASSERT_TRUE(waitUntil([&logins] { return logins >= 1; }));
    // Lengthened only after the stalled login has reached the server. That one keeps the 150 it
    // was sent with, so it still ends soon and brings on the retry.
    session->setTransferTimeout(testsupport::kHangLimitMs);
    ASSERT_TRUE(waitUntil([this] { return session->state() == 2; }));
    // A retry sent before the longer time-out was set may still time out once
    // more; what must hold is that the stall was retried, that the retries stay
    // within three, and that none follows the answer.
    const int answered = logins;
    EXPECT_GE(answered, 2) << "the stalled login was retried";
    EXPECT_LE(answered, 4) << "one login and at most three retries";
    spin(700);
    EXPECT_EQ(logins, answered) << "an answered login ends the retries";
    EXPECT_EQ(session->sessionId(), QStringLiteral("late"));
}

TEST_F(CalendarSessionHttp, ServiceErrorIsReportedAndTheQueueMoves)
{
    afterLogin([](const Hit &hit) {
        if (hit.field("gid") == QLatin1String("1"))
            return Answer{Answer::Reply, serviceAnswer("", 9, "quota full"), 0};
        return Answer{Answer::Reply, serviceAnswer(""), 0};
    });
    session->addRequest(deleteRequest(1));
    session->addRequest(deleteRequest(2));
    logIn();
    ASSERT_TRUE(drained());
    // Only the service's text is reported, and only for the first delete. The count after it shows
    // that the second was sent all the same.
    EXPECT_EQ(errors, QStringList{QStringLiteral("quota full")});
    EXPECT_EQ(server.count("/api/calendar/delete"), 2);
    EXPECT_TRUE(logged(QStringLiteral("respond error:")));
}

TEST_F(CalendarSessionHttp, SessionErrorResetsTheStateAndSendsNothingMore)
{
    afterLogin([](const Hit &hit) {
        // Code 3 ends the session, where the 9 of the test before concerned one request only.
        return Answer{Answer::Reply, serviceAnswer("", 3, "expired"), 0};
    });
    session->addRequest(deleteRequest(1));
    session->addRequest(deleteRequest(2));
    logIn();
    ASSERT_TRUE(waitUntil([this] { return session->state() == 13; }));
    spin(200);
    EXPECT_EQ(server.count("/api/calendar/delete"), 1);
    // Of the two requests, the answered one has left the queue. The other stays and waits for the
    // next login.
    EXPECT_EQ(session->pendingCount(), 1);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(logged(QStringLiteral("SESSION_ERROR")));

    // Adding a request normally starts the sending. With the state back at 13 it must only
    // lengthen the queue.
    session->addRequest(deleteRequest(3));
    spin(150);
    EXPECT_EQ(server.count("/api/calendar/delete"), 1) << "no post until the next login";
}

TEST_F(CalendarSessionHttp, StalledRequestTimesOutAndTheNextGoes)
{
    afterLogin([](const Hit &hit) {
        if (hit.field("gid") == QLatin1String("1"))
            return Answer{Answer::Stall, {}, 0};
        return Answer{Answer::Reply, serviceAnswer(""), 0};
    });
    // The login comes before the requests, so that it does not run under the short time-out set
    // next.
    logIn();
    // Logged in, a request leaves at once with the time-out of that moment:
    // only the stalled one has a short one.
    session->setTransferTimeout(300);
    session->addRequest(deleteRequest(1));
    session->setTransferTimeout(testsupport::kHangLimitMs);
    session->addRequest(deleteRequest(2));
    // Ended by the session's own time-out, not by the network's.
    ASSERT_TRUE(waitUntil([this] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Timeout")});
    ASSERT_TRUE(drained());
    EXPECT_EQ(server.count("/api/calendar/delete"), 2);
    EXPECT_TRUE(logged(QStringLiteral("Session::onTimeout")));
}

TEST_F(CalendarSessionHttp, NetworkErrorsAreLoggedAndTheQueueMoves)
{
    afterLogin([](const Hit &hit) {
        return Answer{Answer::Close, {}, 0};
    });
    session->addRequest(deleteRequest(1));
    session->addRequest(deleteRequest(2));
    logIn();
    ASSERT_TRUE(drained());
    // Qt sends a post again once when the connection drops before an answer.
    ASSERT_FALSE(server.hits.empty());
    // Only the last hit is checked, not the total, because of that repeated post.
    EXPECT_EQ(server.hits.back().field("gid"), QStringLiteral("2")) << "a dropped connection moves the queue";

    // Nothing listens any more: refused connections move it too.
    server.stopListening();
    s_log.clear();
    session->addRequest(deleteRequest(3));
    session->addRequest(deleteRequest(4));
    ASSERT_TRUE(drained());
    // One line for each of the two requests, which is why the log was emptied first. Unlike a
    // time-out, a network error does not reach `errors`.
    EXPECT_EQ(s_log.filter(QStringLiteral("Network error:")).size(), 2);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(CalendarSessionHttp, NetworkErrorOfTheLoginIsNoLoginResult)
{
    // RemoteHostClosedError is 2, the number of a successful login.
    server.script = [](const Hit &) { return Answer{Answer::Close, {}, 0}; };
    session->addRequest(deleteRequest(1));
    logIn();
    // The state alone therefore cannot tell this failure from a login. The queued delete that
    // stays and the empty session id make the difference.
    EXPECT_EQ(session->state(), static_cast<int>(QNetworkReply::RemoteHostClosedError));
    // From here on the server would answer a delete, so a count of 0 means that none was sent.
    server.script = [](const Hit &) { return Answer{Answer::Reply, serviceAnswer(""), 0}; };
    spin(150);
    EXPECT_EQ(server.count("/api/calendar/delete"), 0);
    EXPECT_TRUE(session->sessionId().isEmpty());
}

TEST_F(CalendarSessionHttp, UnreadableAnswersEndCleanly)
{
    // Ten MiB of digits in a single gid: well-formed XML that is refused for its size alone.
    const QByteArray huge = serviceAnswer("<gid>" + QByteArray(10 * 1024 * 1024, '1') + "</gid>");
    server.script = [&huge](const Hit &hit) {
        if (hit.path == "/api/login")
            return Answer{Answer::Reply, loginAnswer("SID=s"), 0};
        if (hit.path == "/api/calendar/create")
            return Answer{Answer::Reply, huge, 0};
        // The answer starts with a readable code but breaks off inside a calendar, so nothing of
        // the list may be stored.
        return Answer{Answer::Reply, QByteArray("<response><code>2</code><calendars><calendar>"), 0};
    };
    session->addRequest(listRequest());
    auto calendar = QSharedPointer<CalendarData>::create();
    calendar->name = QStringLiteral("Big");
    session->createCalendar(calendar);
    // Queued last on purpose: it reaches the server only if the broken list and the oversized
    // answer have both released the queue.
    session->addRequest(deleteRequest(5));
    logIn();
    ASSERT_TRUE(drained());
    EXPECT_EQ(server.count("/api/calendar/delete"), 1) << "the queue went on after both";
    // The big answer is dropped as it arrives, or, when it arrived whole
    // before the first check, refused by the reader's bound.
    EXPECT_TRUE(logged(QStringLiteral("answer over")) || logged(QStringLiteral("respond error: -1")));
    EXPECT_TRUE(logged(QStringLiteral("respond error:")));
    QVector<QSharedPointer<CalendarData>> synced;
    CalendarDB::getSyncCalendar(FakeAccounts::kAccount, synced);
    EXPECT_TRUE(synced.isEmpty());
    std::vector<QSharedPointer<CalendarData>> top;
    // The calendar was given no parent, so if it had been stored it would be looked for at the top
    // level, under node 0.
    CalendarDB::getCalendarNode_subNode(0, top);
    for (const auto &node : top)
        EXPECT_NE(node->name, QStringLiteral("Big"));
}

} // namespace
