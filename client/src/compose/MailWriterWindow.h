#pragma once
// The composer window (a labelled window until the composer is built). The
// open composers form one list for the whole program.

#include "basewidgets/StretchWidget.h"

#include <QList>
#include <QStringList>

class QLabel;

class MailWriterWindow : public StretchWidget {
    Q_OBJECT
public:
    static MailWriterWindow *createWindow();
    static MailWriterWindow *createWindowWithAttachments(const QStringList &files);
    // Write types: 1 reply, 2 reply to all, 3 forward, 4 edit again, 5 draft.
    static MailWriterWindow *findOrCreateWindow(int mailId, int writeType);
    static void closeAll();
    static const QList<MailWriterWindow *> &windows();
    static int closeAllCalls();

    ~MailWriterWindow() override;
    void showMaximized();
    void setRecipientContacts(const QList<int> &contactIds);
    void setRecipientAddress(const QString &address);

    int mailId() const { return m_mailId; }
    int writeType() const { return m_writeType; }
    const QStringList &attachments() const { return m_attachments; }
    const QString &recipients() const { return m_recipients; }

private:
    MailWriterWindow(int mailId, int writeType);
    int m_mailId;
    int m_writeType;
    QStringList m_attachments;
    QString m_recipients;
    QLabel *m_label;
};
