#pragma once
// The top-level window in which one mail is written: a MailWriter under a
// title bar and the writer's tool bar. The open writer windows form one list
// for the whole program, with at most one window per mail id and write type;
// the other windows open writers only through the static operations here.
// The window remembers its place ("posAndSize"), turns dropped or pasted
// files into attachments, saves with Ctrl+S, sends with Ctrl+Return and asks
// before an edited mail is closed. GUI thread only.

#include "basewidgets/StretchWidget.h"

#include <QList>
#include <QStringList>

class MailWriter;
class QUrl;
class MailWriterToolBar;
class TitleBar;

class MailWriterWindow : public StretchWidget {
    Q_OBJECT
public:
    // A window for a new mail (a fresh draft id), registered, not shown.
    static MailWriterWindow *createWindow();
    static MailWriterWindow *createWindowWithAttachments(const QStringList &fileNames);
    // A new mail from a mailto: link (its addresses, subject and text),
    // registered and shown; null for a link that is no mail link.
    static MailWriterWindow *openMailLink(const QUrl &link);
    // The registered window of the pair, or a new one. Write types: 0 new,
    // 1 reply, 2 reply to all, 3 forward, 4 edit again, 5 draft.
    static MailWriterWindow *findOrCreateWindow(int mailId, int writeType);
    // Tests: findOrCreateWindow gives no window while set (the road of a
    // composer that does not open).
    static void setRefuseNewWindowsForTests(bool refuse);
    // Closes every writer without asking.
    static void closeAll();
    static const QList<MailWriterWindow *> &windows();
    // How often closeAll ran (the shell's tests count it).
    static int closeAllCalls();

    MailWriterWindow(int writeType, QWidget *parent = nullptr);
    MailWriterWindow(int mailId, int writeType, QWidget *parent = nullptr);
    ~MailWriterWindow() override;

    void setRecipientAddress(const QString &address);
    void setRecipientContacts(const QList<int> &contactIds);
    void showMaximized();

    int mailId() const { return m_mailId; }
    void setMailId(int mailId) { m_mailId = mailId; }
    int writeType() const { return m_writeType; }
    void setWriteType(int writeType) { m_writeType = writeType; }
    TitleBar *titleBar() const { return m_titleBar; }
    MailWriter *mailWriter() const { return m_writer; }
    // The paths of the writer's attachments.
    QStringList attachments() const;

public slots:
    void slotGetClipboard();
    void slotSaveDraft();
    void slotSendEmail();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void init();
    void restoreGeometry();
    void saveGeometry();

    TitleBar *m_titleBar = nullptr;
    MailWriterToolBar *m_toolBar = nullptr;
    MailWriter *m_writer = nullptr;
    int m_mailId = 0;
    // The record a new mail's window asked for: its numbers name the
    // signature's elements, and its saves and its send use records of their
    // own, so it goes again, empty, when the window closes.
    int m_ownRecord = 0;
    int m_writeType = 0;
    bool m_closeWithoutPrompt = false;
    bool m_focusPlaced = false;
};
