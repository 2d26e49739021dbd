#pragma once
// The reader pane: one mail's subject with its star, its header (expanded
// or collapsed to one line), the attachment strip, the bar of a mail sent
// one by one to each recipient, and the HTML body, all in one scroll area
// so that header and body scroll together (a body too tall to be drawn in
// one piece scrolls in its own view below the header, the pane standing
// still: one scroll bar either way). The main window and every
// reader window hold one and drive it through setMailId only; the pane
// itself hears the core announce that a mail's body is ready, which is how
// a pending body gets shown. Everything comes from IMail; read and star
// marks change through it.
//
// GUI thread, except notifyCallback (the bus's thread), which reads the
// shown id and the star and hands the star and the ready body to the GUI
// thread.

#include "basewidgets/QssWidget.h"
#include "services/ShownFilesHold.h"

#include <QString>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>

class AttachmentList;
class HtmlView;
class MailHeader;
struct MailHeaderFields;
class MailSubject;
class QContextMenuEvent;
class QHBoxLayout;
class QLabel;
class QMenu;
class QMovie;
class QPushButton;
class QScrollArea;
class QScrollBar;

class MailReader : public QssWidget {
    Q_OBJECT
public:
    explicit MailReader(QWidget *parent = nullptr);
    ~MailReader() override;

    // Shows a mail. The shown id again with its body already shown changes
    // nothing; 0, -1 and the mail list's group ids change nothing on screen.
    void setMailId(int mailId);
    int mailId() const { return m_mailId.load(); }
    // How often the body was (re)loaded.
    int loads() const { return m_loads; }
    // 1 while the core fetches the shown mail's body, else 0.
    int pending() const;
    // The core announced a mail's body: the shown mail waiting for it shows
    // it; when none could be had (no connection, nothing on the server) the
    // pane stops waiting and shows the mail without a body, unread.
    void bodyReady(int mailId);

    void continueSend(bool encrypted);
    // Print the shown mail directly, or through a preview (MailPrint): both
    // return at once, the print goes on from the event loop.
    void quickPrint();
    void printPreview();
    // The pane's own menu on the body (reply ... view html code).
    QMenu *contextMenu() const { return m_contextMenu; }
    // The header selection as copyDo puts it on the clipboard.
    QString headerSelectionText() const;

    // What "write mail" on an address link runs: the main window registers
    // its own opening of a writer; without it the entry does nothing.
    static void setMailWriterOpener(std::function<void(const QString &address)> open);
    // The private folder of the source views; removed when the program ends.
    static QString sourceFolder();
    static void removeSourceFiles();

    // Parts of the pane, for the reader window and tests.
    HtmlView *bodyView() const { return m_textBrowser; }
    MailHeader *mailHeader() const { return m_mailHeader; }
    MailSubject *subject() const { return m_mailSubject; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    QScrollBar *horizontalBar() const { return m_horizontalScrollBar; }
    QLabel *loadingLabel() const;
    AttachmentList *attachmentList() const { return m_attachmentList; }
    QLabel *tipsLabel() const { return m_tipsLabel; }
    QPushButton *keepSendButton() const { return m_keepSendBtn; }
    QPushButton *starButton() const { return m_targetStarButton; }
    QStringList recipients() const { return m_recipients; }
    QStringList highlightedKeys() const { return m_keys; }

    // The collapsed header's recipients: links while they fit `limit`
    // pixels, then " ...".
    static QString elidedRecipients(const QStringList &recipients, int limit);

public slots:
    void slotWorkStatus(int mailId, int status);
    void doCopy();
    void slotShowInfo();
    void slotHideInfo();
    void updateKeys();

signals:
    // The body finished loading and was laid out (tests, the reader window).
    void sigBodyShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static void notifyCallback(int code, void *data, void *context);

    void buildLayout();
    void connectParts();
    void showGroupSingleSendBar(int mailId, const MailHeaderFields &header);
    void loadBody();
    void bodyShown();
    void adjustSizes();
    // The height of what stands above the body: subject, header, separator,
    // attachment strip and the bar of a mail sent one by one.
    int heightAboveBody() const;
    void markKeys(const QStringList &keys);
    void createContextMenu();
    // The pane's menu, or the menu of the picture at `picture` (empty: none).
    void showBodyMenu(const QPoint &globalPosition, const QUrl &picture);
    void showHeaderMenu(QContextMenuEvent *event);
    void startPrint(bool preview);
    static QString writeSourceFile(const QByteArray &bytes);
    void showSource(const QString &text, const QString &title);
    void viewSource();
    void viewHtmlCode();
    QString buildFullHeader(const MailHeaderFields &header) const;
    QString buildCollapsedHeader() const;
    void setHeaderHtml(const QString &html, int height);

    QLabel *m_tipsLabel = nullptr;
    QPushButton *m_keepSendBtn = nullptr;
    QLabel *m_rightLabel = nullptr;
    int m_accountId = 0;
    std::atomic<int> m_mailId{-1};
    QPushButton *m_targetStarButton = nullptr;
    MailSubject *m_mailSubject = nullptr;
    QPushButton *m_hideInfoButton = nullptr;
    QPushButton *m_showInfoButton = nullptr;
    MailHeader *m_mailHeader = nullptr;
    QString m_fullHeader;
    AttachmentList *m_attachmentList = nullptr;
    HtmlView *m_textBrowser = nullptr;
    QMovie *m_loadingMovie = nullptr;
    QStringList m_keys;
    QString m_menuPrefix = QStringLiteral("     ");
    QString m_accountAddress;
    QScrollBar *m_horizontalScrollBar = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_separateWidget = nullptr;
    QHBoxLayout *m_sendBar = nullptr;  // the notice and button of a mail sent one by one
    QStringList m_recipients;

    QMenu *m_contextMenu = nullptr;
    // The body's menu asked for (and open): where, of what picture (if any),
    // and whether a later request of the same click opens it anew.
    bool m_bodyMenuAsked = false;
    bool m_bodyMenuAgain = false;
    QPoint m_bodyMenuAt;
    QUrl m_bodyMenuPicture;
    QPointer<QMenu> m_openBodyMenu;
    QMenu *m_printMenu = nullptr;  // "Quit Print" and "Print Preview" (USB-disk edition)
    QWidget *m_content = nullptr;
    int m_loads = 0;
    ShownFilesHold m_shownFiles; // the pictures of the body shown
    int m_deliveredNoticeFor = 0;  // the mail whose all-delivered notice shows
    QString m_sender;
    QString m_time;
};
