// Meeting invitations read from text/calendar parts, and forwarded messages
// and delivery reports listed as files of their own.

#include "DataHomeEnvironment.h"
#include "TestFiles.h"
#include "codec/MimeUtils.h"
#include "parse/CMimeParse.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

using mimeparse::CMimeParse;

namespace {

// QUARLEN_TEST_DATA is a string literal set by the build, the folder of the sample messages.
std::string FixtureText(const std::string &name)
{
    return ReadFile(std::string(QUARLEN_TEST_DATA) + "/" + name);
}

// Sets the process's time zone for one test and puts the old one back.
class TimeZone {
public:
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    // tzset makes the C library take up the new zone, so the object has to exist before a calendar
    // is read.
    explicit TimeZone(const char *zone)
    {
        if (const char *old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // With nothing saved the variable is removed, not set to "", which the C library would take
    // for UTC instead of the system's zone.
    ~TimeZone()
    {
        if (m_old.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", m_old.c_str(), 1);
        ::tzset();
    }

private:
    // Empty when there was no TZ to put back.
    std::string m_old;
};

// Takes an array of exactly six numbers, year to second, and copies it into a vector, because
// EXPECT_EQ on plain arrays would compare addresses.
std::vector<int> Fields(const int (&t)[6])
{
    return std::vector<int>(t, t + 6);
}

// Each line in `event` must end in CRLF, since END:VEVENT follows directly. `extraPart` goes ahead
// of the calendar part and so must bring its own `--b` line and a closing CRLF.
std::string CalendarMessage(const std::string &event, const std::string &extraPart = "")
{
    return "Subject: meeting\r\nMIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=b\r\n\r\n" +
           extraPart + "--b\r\nContent-Type: text/calendar; charset=utf-8; method=REQUEST\r\n\r\n"
           "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" +
           event + "END:VEVENT\r\nEND:VCALENDAR\r\n--b--\r\n";
}

// The stamp carries neither a `Z` nor a zone, as in 20160113T093000, so a calendar reader takes it
// as local time.
std::string LocalStamp(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toStdString();
}

// The fixture is built anew for every test. Tests that read several messages declare a local
// parser that hides this one, so nothing from an earlier message carries over.
class Meeting : public ::testing::Test {
protected:
    // Loads into the fixture's own parser, so a test can go on to ask it for the HTML or the
    // attachments of the same message.
    stMeetingInfo load(const std::string &text)
    {
        parser.setWorkPath(dir.path());
        parser.loadText(text);
        stMeetingInfo meeting;
        parser.getMeetingInfo(meeting);
        return meeting;
    }
    // Declared before the parser and therefore destroyed after it: the work folder exists as long
    // as the parser does.
    testsupport::TempDir dir;
    CMimeParse parser;
};

// Outlook: base64 calendar, a time-zone block before the event (whose own
// DTSTART lines are not the meeting's), folded lines, escapes, an HTML
// description. The message has no HTML body, so the invitation becomes it.
TEST_F(Meeting, OutlookInvitationInItsZoneAndAnother)
{
    // One instant seen from two zones: 09:30 in Shanghai, eight hours ahead, is 01:30 in UTC. Only
    // the times may differ between the rows.
    const struct {
        const char *zone;
        std::vector<int> start, end;
        const char *times;
    } cases[] = {
        {"Asia/Shanghai", {2016, 1, 13, 9, 30, 0}, {2016, 1, 13, 10, 30, 0}, "2016年01月13日  09:30:00~10:30:00"},
        {"UTC", {2016, 1, 13, 1, 30, 0}, {2016, 1, 13, 2, 30, 0}, "2016年01月13日  01:30:00~02:30:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        // Set before the parser reads the message and restored at the end of each round, after the
        // objects declared below it are gone.
        TimeZone zone(c.zone);
        CMimeParse parser;
        parser.setWorkPath(dir.path());
        parser.loadText(FixtureText("outlook_invitation.eml"));
        stMeetingInfo meeting;
        parser.getMeetingInfo(meeting);
        EXPECT_EQ(Fields(meeting.start), c.start);
        EXPECT_EQ(Fields(meeting.end), c.end);
        // The meeting lies in 2016, so it counts as ended; StatusFollowsTheClock checks the same
        // value against a moving date.
        EXPECT_EQ(meeting.status, 2);
        EXPECT_EQ(meeting.location, "三楼 301 会议室 <大>");
        EXPECT_EQ(meeting.description, "请准时参加\n议程：进度, 风险; 计划\n");
        // The location is plain text and gets escaped, `<大>` to `&lt;大&gt;`, while the HTML
        // description is put in unescaped and takes the place of the plain one.
        const std::string expectedHtml = std::string("会议时间：") + c.times +
                                         "</br>会议地址：三楼 301 会议室 &lt;大&gt;</br></br>"
                                         "<html><body><p>请准时参加</p><p>议程：进度, 风险</p></body></html>";
        EXPECT_EQ(meeting.html, expectedHtml);
        stString html;
        parser.getHtmlText(html, false);
        EXPECT_EQ(html.text, expectedHtml);
        EXPECT_EQ(html.charset, "UTF-8");
    }
}

// Google: UTC times, and an HTML body of the message's own that stays.
TEST_F(Meeting, GoogleInvitationKeepsItsOwnHtml)
{
    TimeZone zone("Asia/Shanghai");
    const stMeetingInfo meeting = load(FixtureText("google_invitation.eml"));
    EXPECT_EQ(Fields(meeting.start), (std::vector<int>{2016, 1, 13, 9, 30, 0}));
    EXPECT_EQ(Fields(meeting.end), (std::vector<int>{2016, 1, 13, 10, 30, 0}));
    EXPECT_EQ(meeting.location, "Room \"Everest\"");
    // Looks only for the part after the times. The quotes of the location, plain in the field
    // above, appear as `&quot;` here.
    EXPECT_NE(meeting.html.find("会议地址：Room &quot;Everest&quot;</br></br>Quarterly planning.<br>Bring numbers."),
              std::string::npos)
        << meeting.html;
    stString html;
    parser.getHtmlText(html, false);
    EXPECT_EQ(html.text, "<html><body><p>Planning on <b>Wednesday</b>.</p></body></html>\r\n");
    std::list<stMimePart> attachments;
    parser.getAttachments(attachments);
    // Has to be an ASSERT, since front() on an empty list is undefined.
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments.front().name, "invite.ics");
}

// The dates are made from the current time, so the test does not age. The margins of an hour and a
// day keep a slow run from crossing the end of a meeting.
TEST_F(Meeting, StatusFollowsTheClock)
{
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        const char *name;
        QDateTime end;
        int status;
    } cases[] = {
        {"ends in an hour", now.addSecs(3600), 1},
        {"ended yesterday", now.addDays(-1), 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CMimeParse parser;
        // The start is half an hour before the end, so the first meeting has not begun yet and the
        // second is wholly past.
        parser.loadText(CalendarMessage("DTSTART:" + LocalStamp(c.end.addSecs(-1800)) + "\r\nDTEND:" +
                                        LocalStamp(c.end) + "\r\n"));
        stMeetingInfo meeting;
        parser.getMeetingInfo(meeting);
        EXPECT_EQ(meeting.status, c.status);
    }
}

// A whole-day event shows its start date and nothing after the `~`. Seven digits are no date, and
// month 13, day 99 and hour 25 are out of range, so those fields stay zero and the summary keeps
// its labels around empty values. The plain description is escaped, unlike the HTML one of the
// Outlook invitation.
TEST_F(Meeting, SummaryOfWholeDayAndTimelessEvents)
{
    const struct {
        const char *name;
        std::string event;
        std::vector<int> start;
        std::string html;
    } cases[] = {
        {"whole day", "DTSTART;VALUE=DATE:20160113\r\nDTEND;VALUE=DATE:20160114\r\nLOCATION:Hall\r\n",
         {2016, 1, 13, 0, 0, 0}, "会议时间：2016年01月13日~</br>会议地址：Hall</br></br>"},
        {"no times", "LOCATION:Hall\r\nDESCRIPTION:a <b> & c\r\n", {0, 0, 0, 0, 0, 0},
         "会议时间：~</br>会议地址：Hall</br></br>a &lt;b&gt; &amp; c"},
        {"broken times", "DTSTART;TZID=X:2016011\r\nDTEND:20161399T250000\r\n", {0, 0, 0, 0, 0, 0},
         "会议时间：~</br>会议地址：</br></br>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CMimeParse parser;
        parser.loadText(CalendarMessage(c.event));
        stMeetingInfo meeting;
        parser.getMeetingInfo(meeting);
        EXPECT_EQ(Fields(meeting.start), c.start);
        EXPECT_EQ(meeting.html, c.html);
    }
}

// Cut and scrambled calendar text never crashes the reader (run it under Asan).
TEST_F(Meeting, DamagedCalendarsAreReadSafely)
{
    // The undamaged text already holds the awkward forms: a quoted zone name, an escaped comma, a
    // fold in the middle of a tag, and a backslash as the last character of a line.
    const std::string good = CalendarMessage(
        "DTSTART;TZID=\"China Standard Time\":20160113T093000\r\nDTEND:20160113T023000Z\r\n"
        "LOCATION;LANGUAGE=zh-CN:三楼\\, 301\r\nX-ALT-DESC;FMTTYPE=text/html:<p>x</p\r\n >\r\nDESCRIPTION:a\\\r\n");
    // The fixed seed gives the same damaged inputs on every run, so a failure can be repeated.
    std::mt19937 rng(2016);
    std::vector<std::string> inputs;
    // Starts with the empty text, then grows by three bytes, so cuts fall inside header lines,
    // property names and multi-byte characters.
    for (size_t cut = 0; cut < good.size(); cut += 3)
        inputs.push_back(good.substr(0, cut));
    for (int round = 0; round < 400; ++round) {
        std::string damaged = good;
        // Up to four bytes change in each round. The literal has 12 characters and the index runs
        // to 12, so its closing NUL is among the choices and gets into the text as well.
        for (int f = 0; f < 4; ++f)
            damaged[rng() % damaged.size()] = "\\:;\"\r\n \t=Z9T"[rng() % 13];
        inputs.push_back(damaged);
    }
    for (const std::string &input : inputs) {
        CMimeParse parser;
        parser.loadText(input);
        stMeetingInfo meeting;
        parser.getMeetingInfo(meeting);
        stString html;
        parser.getHtmlText(html, false);
        // What the damaged text means is left open; the date fields must merely not turn negative.
        for (int i = 0; i < 6; ++i) {
            EXPECT_GE(meeting.start[i], 0);
            EXPECT_GE(meeting.end[i], 0);
        }
    }
}

// The members of an attachment that the tests compare as one value; the equality operator is what
// EXPECT_EQ calls.
struct ListedFile {
    std::string name, type;
    int size;
    bool operator==(const ListedFile &o) const { return name == o.name && type == o.type && size == o.size; }
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of ListedFile;
// without it a mismatch would print raw bytes.
void PrintTo(const ListedFile &f, std::ostream *out)
{
    *out << f.name << " " << f.type << " " << f.size;
}

// Tests call load() first: it fills `parts`, whose entries are then handed to saved() to get at
// the content of each file.
class Embedded : public ::testing::Test {
protected:
    std::vector<ListedFile> load(const std::string &fixture)
    {
        parser.setWorkPath(dir.path());
        parser.loadText(FixtureText(fixture));
        parser.getAttachments(parts);
        std::vector<ListedFile> files;
        for (const stMimePart &p : parts)
            files.push_back(ListedFile{p.name, p.type, p.size});
        return files;
    }
    // Saves the part under its listed name in the test folder and reads the file back. The check
    // is an EXPECT because ASSERT cannot be used in a function that returns a value.
    std::string saved(const stMimePart &part)
    {
        bool ok = false;
        parser.saveAttachment(part, stString{dir.file(part.name), "UTF-8"}, ok);
        EXPECT_TRUE(ok);
        return ReadFile(dir.file(part.name));
    }
    std::string plainText()
    {
        stString plain;
        parser.getPlainText(plain);
        return plain.text;
    }
    testsupport::TempDir dir;
    CMimeParse parser;
    std::list<stMimePart> parts;
};

// A bounce lists its status report and the returned message as files; the
// returned message's own body and attachment stay inside it.
TEST_F(Embedded, DeliveryReport)
{
    const std::string status = "Reporting-MTA: dns; mail.example.com\r\nArrival-Date: Thu, 14 Jan 2016 10:00:01 +0800\r\n"
                               "\r\nFinal-Recipient: rfc822; nobody@example.org\r\nAction: failed\r\nStatus: 5.1.1\r\n"
                               "Diagnostic-Code: smtp; 550 5.1.1 <nobody@example.org>: Recipient address rejected\r\n";
    const std::vector<ListedFile> files = load("delivery_report.eml");
    ASSERT_EQ(files.size(), 2u);
    // The listed size is that of the content alone; the saved file below has one more byte, a
    // newline added at its end.
    EXPECT_EQ(files[0], (ListedFile{"ATT_1.eml", "Message/delivery-status", static_cast<int>(status.size())}));
    EXPECT_EQ(files[1].name, "ATT_2.eml");
    EXPECT_EQ(files[1].type, "message/rfc822");
    EXPECT_EQ(saved(parts.front()), status + "\n");

    const std::string returned = saved(parts.back());
    EXPECT_EQ(returned.substr(0, 25), "Received: from [192.0.2.9");
    EXPECT_NE(returned.find("budget.xls"), std::string::npos);
    // The 21 characters are the closing delimiter of the returned message, its CRLF and the added
    // newline, which shows that the message was saved to its very end.
    EXPECT_EQ(returned.substr(returned.size() - 21), "--inner-boundary--\r\n\n");
    EXPECT_EQ(static_cast<int>(returned.size()), files[1].size + 1);

    // The bounce's own text is shown, and the body of the message inside it must not be mixed in.
    EXPECT_EQ(plainText().find("returned message body"), std::string::npos);
    EXPECT_NE(plainText().find("could not\r\nbe delivered"), std::string::npos);
}

// A message Outlook attached whole (single-part, with a file name of its own)
// is listed after the ordinary attachments.
TEST_F(Embedded, ForwardedMessage)
{
    const std::vector<ListedFile> files = load("forwarded_message.eml");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], (ListedFile{"notes.pdf", "attachment", 14}));
    // The number counts the files that got a made-up name: the PDF listed before it keeps its own
    // and uses none up.
    EXPECT_EQ(files[1].name, "ATT_1.eml");
    const std::string message = saved(parts.back());
    EXPECT_EQ(message.substr(0, 35), "From: =?utf-8?B?6LW15YWt?= <zhao.li");
    EXPECT_NE(message.find("原始邮件的正文。\r\n\n"), std::string::npos);

    EXPECT_EQ(plainText(), "请看下面转发的邮件。");
    // Read again as a message of its own, it is whole.
    CMimeParse inner;
    // A second parser reads the saved bytes, added newline included. The decoded subject shows
    // that the header of the inner message came through the save intact.
    inner.loadText(message);
    stString subject;
    inner.getSubject(subject);
    EXPECT_EQ(subject.text, "原始邮件");
}

} // namespace
