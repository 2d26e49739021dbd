// Meeting invitations and embedded messages of CMimeParse.

#include "parse/CMimeParse.h"

#include "parse/Guarded.h"

using namespace quarlen;

namespace mimeparse {

void CMimeParse::getMeetingInfo(stMeetingInfo &meeting)
{
    Guarded([&] {
        if (m_meeting.start[0] <= 0 || m_meeting.end[0] <= 0)
            ensureWalked();
        meeting = m_meeting;
    });
}

// Invitations are not read yet: a text/calendar part leaves the meeting record
// as it was.
void CMimeParse::parseCalendar(const MimeEntity &, stMeetingInfo &)
{
}

// Forwarded messages and delivery reports are not cut out yet: they stay in
// the text and are parsed with it.
void CMimeParse::extractEmbeddedMessages(std::string &)
{
}

} // namespace mimeparse
