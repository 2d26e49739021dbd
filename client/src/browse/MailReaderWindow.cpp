#include "browse/MailReaderWindow.h"

#include "browse/MailReader.h"

#include <QVBoxLayout>

namespace {
QList<MailReaderWindow *> &windows()
{
    static QList<MailReaderWindow *> list;
    return list;
}
int closeAllCount = 0;
} // namespace

MailReaderWindow::MailReaderWindow(int mailId) : m_reader(new MailReader)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_reader);
    resize(700, 500);
    m_reader->setMailId(mailId);
    windows().append(this);
}

MailReaderWindow::~MailReaderWindow()
{
    windows().removeAll(this);
}

MailReaderWindow *MailReaderWindow::showMail(int mailId)
{
    MailReaderWindow *window = findWindow(mailId);
    return window ? window : new MailReaderWindow(mailId);
}

MailReaderWindow *MailReaderWindow::findWindow(int mailId)
{
    for (MailReaderWindow *window : windows())
        if (window->mailId() == mailId)
            return window;
    return nullptr;
}

void MailReaderWindow::closeAll()
{
    ++closeAllCount;
    for (MailReaderWindow *window : QList<MailReaderWindow *>(windows()))
        window->close();
}

int MailReaderWindow::closeAllCalls()
{
    return closeAllCount;
}

int MailReaderWindow::mailId() const
{
    return m_reader->mailId();
}

void MailReaderWindow::setMailId(int mailId)
{
    m_reader->setMailId(mailId);
}
