// Meeting invitations (text/calendar parts) and embedded messages (forwarded
// messages and delivery reports) of CMimeParse.

#include "parse/CMimeParse.h"

#include "codec/MimeUtils.h"
#include "codec/TransferCodec.h"
#include "parse/Guarded.h"
#include "textcodec/TextHelpers.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <cstring>
#include <map>
#include <string_view>
#include <vector>

using namespace quarlen;
using namespace textcodec;

namespace mimeparse {

namespace {

const char kMeetingTime[] = "会议时间：";
const char kMeetingPlace[] = "会议地址：";

// One content line of an iCalendar text: NAME;PARAM=x;PARAM="y":value.
struct CalendarLine {
    std::string name; // upper case
    std::string params;
    std::string value;
};

// Joins folded lines (a line break followed by a blank or tab continues the
// line) and splits the text into content lines. Only the lines of the first
// VEVENT are kept when there is one: a VTIMEZONE before it has DTSTART lines of
// its own.
std::vector<CalendarLine> ReadCalendar(const std::string &text)
{
    // Physical lines end at CR LF, CR or LF; one that begins with a blank or
    // a tab continues the line before it (the blank goes with the break).
    std::vector<CalendarLine> all, event;
    int inEvent = 0; // 0 before, 1 inside, 2 after the first VEVENT
    std::string folded;
    const std::string_view whole(text);
    size_t pos = 0;
    while (pos <= whole.size()) {
        // One logical line: a view of the text, or the joined pieces when it was folded.
        std::string_view line;
        folded.clear();
        bool isFolded = false;
        size_t start = pos;
        while (true) {
            const void *lf = std::memchr(whole.data() + start, '\n', whole.size() - start);
            size_t end = lf ? static_cast<size_t>(static_cast<const char *>(lf) - whole.data()) : whole.size();
            if (const void *cr = std::memchr(whole.data() + start, '\r', end - start))
                end = static_cast<size_t>(static_cast<const char *>(cr) - whole.data());
            size_t next = end;
            if (next < whole.size())
                next += whole[next] == '\r' && next + 1 < whole.size() && whole[next + 1] == '\n' ? 2 : 1;
            const bool continues = next < whole.size() && (whole[next] == ' ' || whole[next] == '\t');
            if (!isFolded && !continues) {
                line = whole.substr(start, end - start);
            } else {
                folded.append(whole.data() + start, end - start);
                isFolded = true;
                line = folded;
            }
            pos = next;
            if (!continues || next >= whole.size()) {
                if (next >= whole.size())
                    pos = whole.size() + 1;
                break;
            }
            start = next + 1; // the continuation's first blank goes with the break
        }
        size_t name = 0;
        while (name < line.size() && line[name] != ';' && line[name] != ':')
            ++name;
        if (name == line.size())
            continue;
        // Parameters run to the first ':' outside quotes (TZID="a:b").
        size_t colon = name;
        bool quoted = false;
        while (colon < line.size() && (quoted || line[colon] != ':')) {
            if (line[colon] == '"')
                quoted = !quoted;
            ++colon;
        }
        if (colon == line.size())
            continue;
        CalendarLine entry;
        entry.name = std::string(line.substr(0, name));
        for (char &ch : entry.name)
            if (ch >= 'a' && ch <= 'z')
                ch = static_cast<char>(ch - 32);
        if (line[name] == ';')
            entry.params = std::string(line.substr(name + 1, colon - name - 1));
        entry.value = std::string(line.substr(colon + 1));
        if (entry.name == "BEGIN" && CompareIgnoreCase(entry.value, "VEVENT") == 0 && inEvent == 0)
            inEvent = 1;
        else if (entry.name == "END" && CompareIgnoreCase(entry.value, "VEVENT") == 0 && inEvent == 1)
            inEvent = 2;
        else if (inEvent == 1)
            event.push_back(std::move(entry));
        else if (inEvent == 0)
            all.push_back(std::move(entry));
    }
    return inEvent ? event : all;
}

const CalendarLine *Find(const std::vector<CalendarLine> &lines, const char *name)
{
    for (const CalendarLine &line : lines)
        if (line.name == name)
            return &line;
    return nullptr;
}

std::string Param(const CalendarLine &line, const char *name)
{
    for (const std::string &piece : SplitString(line.params, ';')) {
        const size_t eq = piece.find('=');
        if (eq == std::string::npos || CompareIgnoreCase(TrimSpaces(piece.substr(0, eq)), name) != 0)
            continue;
        std::string value = piece.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return std::string();
}

// TEXT values: "\n" is a line break, "\," "\;" "\\" the character itself.
std::string Unescape(const std::string &value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out += (next == 'n' || next == 'N') ? '\n' : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

bool AllDigits(const std::string &text, size_t from, size_t count)
{
    if (text.size() < from + count)
        return false;
    for (size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

const qint64 kJulianDayOf1970 = 2440588;

// The zone of a TZID, an IANA name or a Windows one ("China Standard Time").
// Making a QTimeZone reads its zone file, so each thread keeps the few zones
// its invitations name.
const QTimeZone &NamedZone(const std::string &tzid)
{
    thread_local std::map<std::string, QTimeZone> zones;
    const auto known = zones.find(tzid);
    if (known != zones.end())
        return known->second;
    if (zones.size() >= 32)
        zones.clear();
    QTimeZone zone(QByteArray::fromStdString(tzid));
    if (!zone.isValid())
        zone = QTimeZone(QTimeZone::windowsIdToDefaultIanaId(QByteArray::fromStdString(tzid)));
    return zones.emplace(tzid, zone).first->second;
}

// A DTSTART or DTEND as local time: a UTC time ("...Z") and a time in a named
// zone are moved into the local zone; a floating time stays as written. A
// whole-day date gives midnight and sets `dateOnly`.
bool ReadCalendarTime(const CalendarLine *line, int (&out)[6], bool &dateOnly)
{
    if (!line)
        return false;
    const std::string value = TrimSpaces(line->value);
    dateOnly = value.size() == 8 && AllDigits(value, 0, 8);
    const bool dateTime = value.size() >= 15 && AllDigits(value, 0, 8) && (value[8] == 'T' || value[8] == 't') &&
                          AllDigits(value, 9, 6);
    if (!dateOnly && !dateTime)
        return false;
    const auto number = [&](size_t from, size_t count) { return std::stoi(value.substr(from, count)); };
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    const QTime time = dateOnly ? QTime(0, 0, 0) : QTime(number(9, 2), number(11, 2), number(13, 2));
    if (!date.isValid() || !time.isValid())
        return false;
    // A floating time stays as written; the others are moved into the local
    // zone through their moment in UTC.
    MailDate local;
    local.field[0] = date.year();
    local.field[1] = date.month();
    local.field[2] = date.day();
    local.field[3] = time.hour();
    local.field[4] = time.minute();
    local.field[5] = time.second();
    if (dateTime && value.size() == 16 && (value[15] == 'Z' || value[15] == 'z')) {
        local = LocalDateOf((date.toJulianDay() - kJulianDayOf1970) * 86400 + time.msecsSinceStartOfDay() / 1000);
    } else if (dateTime) {
        const std::string tzid = Param(*line, "TZID");
        if (!tzid.empty()) {
            const QTimeZone &zone = NamedZone(tzid);
            if (zone.isValid())
                local = LocalDateOf(QDateTime(date, time, zone).toSecsSinceEpoch());
        }
    }
    for (int i = 0; i < 6; ++i)
        out[i] = local.field[i];
    return true;
}

std::string TwoDigits(int value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

std::string ClockText(const int (&t)[6])
{
    return TwoDigits(t[3]) + ":" + TwoDigits(t[4]) + ":" + TwoDigits(t[5]);
}

long long AsNumber(const int (&t)[6])
{
    long long n = 0;
    for (int i = 0; i < 6; ++i)
        n = n * 100 + t[i];
    return n;
}

} // namespace

void CMimeParse::getMeetingInfo(stMeetingInfo &meeting)
{
    Guarded([&] {
        if (m_meeting.start[0] <= 0 || m_meeting.end[0] <= 0)
            ensureWalked();
        meeting = m_meeting;
    });
}

void CMimeParse::parseCalendar(const MimeEntity &entity, stMeetingInfo &meeting)
{
    // Outlook sends invitations in base64 or quoted-printable as often as not,
    // and in the part's charset: both are undone before the text is read.
    const std::string charset = entity.contentType().param("charset");
    std::string text(entity.body());
    if (!entity.transferEncoding().empty() && !text.empty())
        text = DecodeMimeText(entity.transferEncoding(), text);
    text = CharsetToUtf8(text, charset);
    const std::vector<CalendarLine> lines = ReadCalendar(text);

    meeting.start[0] = 0;
    meeting.end[0] = 0;
    stMeetingInfo w;
    bool startDateOnly = false, endDateOnly = false;
    std::string startText, endText;
    if (ReadCalendarTime(Find(lines, "DTSTART"), w.start, startDateOnly)) {
        startText = std::to_string(w.start[0]) + "年" + TwoDigits(w.start[1]) + "月" + TwoDigits(w.start[2]) + "日";
        if (!startDateOnly)
            startText += "  " + ClockText(w.start);
    }
    if (ReadCalendarTime(Find(lines, "DTEND"), w.end, endDateOnly) && !endDateOnly)
        endText = ClockText(w.end);

    w.status = std::stoll(MakeTimeStamp()) < AsNumber(w.end) ? 1 : 2;
    if (const CalendarLine *location = Find(lines, "LOCATION"))
        w.location = Unescape(location->value);
    if (const CalendarLine *description = Find(lines, "DESCRIPTION"))
        w.description = Unescape(description->value);

    // The HTML form of the description when the sender gave one; else the
    // plain description, escaped (both come from outside and go into a page).
    std::string page;
    if (const CalendarLine *alt = Find(lines, "X-ALT-DESC"))
        page = Unescape(alt->value);
    else
        page = ReplaceAll(EscapeHtml(w.description), "\n", "<br>");
    w.html = std::string(kMeetingTime) + startText + "~" + endText + "</br>" + kMeetingPlace + EscapeHtml(w.location) +
             "</br></br>" + page;

    if (m_htmlText.empty()) {
        m_htmlCharset = "UTF-8";
        m_htmlText = w.html;
        m_htmlSeen = true;
    }
    meeting = w;
}

bool CMimeParse::isEmbeddedMessage(const MimeEntity &entity)
{
    return CompareIgnoreCase(entity.type(), "message") == 0 &&
           (CompareIgnoreCase(entity.subtype(), "rfc822") == 0 ||
            CompareIgnoreCase(entity.subtype(), "delivery-status") == 0);
}

void CMimeParse::extractEmbeddedMessages(const MimeEntity &entity, int &counter)
{
    if (isEmbeddedMessage(entity)) {
        // The part's body is the embedded message itself (or the status report).
        stMimePart part;
        part.name = "ATT_" + std::to_string(++counter) + ".eml";
        part.type = CompareIgnoreCase(entity.subtype(), "rfc822") == 0 ? "message/rfc822" : "Message/delivery-status";
        part.content = std::string(entity.body());
        const std::string &encoding = entity.transferEncoding();
        // Sent as it should be (7bit, 8bit, binary), the content is saved as it
        // stands; some mailers base64 it all the same, and then it is decoded.
        if (CompareIgnoreCase(encoding, "base64") == 0 || CompareIgnoreCase(encoding, "quoted-printable") == 0)
            part.encoding = encoding;
        const size_t size = part.encoding.empty() ? part.content.size() : DecodedMimeTextSize(encoding, part.content);
        part.size = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
        m_embedded.push_back(std::move(part));
        return;
    }
    for (const auto &child : entity.children())
        extractEmbeddedMessages(*child, counter);
}

} // namespace mimeparse
