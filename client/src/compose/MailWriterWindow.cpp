#include "compose/MailWriterWindow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
QList<MailWriterWindow *> &openWindows()
{
    static QList<MailWriterWindow *> list;
    return list;
}
int closeAllCount = 0;
} // namespace

MailWriterWindow::MailWriterWindow(int mailId, int writeType)
    : m_mailId(mailId), m_writeType(writeType), m_label(new QLabel(tr("New Mail")))
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    resize(700, 500);
    openWindows().append(this);
}

MailWriterWindow::~MailWriterWindow()
{
    openWindows().removeAll(this);
}

MailWriterWindow *MailWriterWindow::createWindow()
{
    return new MailWriterWindow(0, 0);
}

MailWriterWindow *MailWriterWindow::createWindowWithAttachments(const QStringList &files)
{
    auto *window = new MailWriterWindow(0, 0);
    window->m_attachments = files;
    window->m_label->setText(files.join(QLatin1Char('\n')));
    return window;
}

MailWriterWindow *MailWriterWindow::findOrCreateWindow(int mailId, int writeType)
{
    for (MailWriterWindow *window : openWindows())
        if (window->m_mailId == mailId && window->m_writeType == writeType)
            return window;
    return new MailWriterWindow(mailId, writeType);
}

void MailWriterWindow::closeAll()
{
    ++closeAllCount;
    for (MailWriterWindow *window : QList<MailWriterWindow *>(openWindows()))
        window->close();
}

const QList<MailWriterWindow *> &MailWriterWindow::windows()
{
    return openWindows();
}

int MailWriterWindow::closeAllCalls()
{
    return closeAllCount;
}

void MailWriterWindow::showMaximized()
{
    StretchWidget::showMaximized();
}

void MailWriterWindow::setRecipientContacts(const QList<int> &contactIds)
{
    QStringList ids;
    for (int id : contactIds)
        ids << QString::number(id);
    m_recipients = ids.join(QLatin1Char(','));
}

void MailWriterWindow::setRecipientAddress(const QString &address)
{
    m_recipients = address;
}
