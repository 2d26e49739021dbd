// A window's hold on the pictures of the text it shows.
#include "services/ShownFilesHold.h"

#include "kelvane/IMail.h"

ShownFilesHold::~ShownFilesHold()
{
    release();
}

void ShownFilesHold::hold(const QByteArray &html)
{
    const int previous = m_token;
    m_token = IMail::instance()->holdShownFiles(html);
    if (previous)
        IMail::instance()->releaseShownFiles(previous, false);
}

void ShownFilesHold::release(bool sweep)
{
    if (!m_token)
        return;
    IMail::instance()->releaseShownFiles(m_token, sweep);
    m_token = 0;
}
