// The reader pane's commands: its menus, copying the header, printing and
// the views of a mail's source. Built once per edition (client/CMakeLists.txt):
// the USB-disk edition's menu has no export and prints from a submenu.
#include "browse/MailReader.h"

#include "browse/MailHeader.h"
#include "browse/MailListModel.h"
#include "browse/MailSubject.h"
#include "browse/MailPrint.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"

#include "kelvane/IContactInfo.h"
#include "kelvane/IMail.h"

#include "addressbook/WContactInfoDialog.h"

#include "basewidgets/FileChooser.h"
#include "basewidgets/HtmlProfile.h"
#include "basewidgets/HtmlView.h"
#include "basewidgets/LinkPolicy.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/TextUtil.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QUuid>

#include <sys/stat.h>

namespace {

std::function<void(const QString &)> &MailWriterOpener()
{
    static std::function<void(const QString &)> open;
    return open;
}

} // namespace

void MailReader::setMailWriterOpener(std::function<void(const QString &address)> open)
{
    MailWriterOpener() = std::move(open);
}

namespace {

// The file behind a picture of the page: its file: URL, or the scheme's
// request the guard made of it.
QString picturePath(const QUrl &url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    if (url.scheme() == QLatin1String(HtmlProfile::scheme()) && url.path().startsWith(QLatin1String("/file/")))
        return url.path().mid(5);
    return QString();
}

} // namespace

// ---- Menus ------------------------------------------------------------------------

void MailReader::createContextMenu()
{
    m_contextMenu = new QMenu(this);
    const struct {
        const char *text;
        const char *icon;
        int writeType;
    } writers[] = {
        {QT_TR_NOOP("reply"), ":/rs/mainframe/dropdown list_icon_reply.png", WriteType::WriteReply},
        {QT_TR_NOOP("reply all"), ":/rs/mainframe/dropdown list_icon_reply-all.png", WriteType::WriteReplyAll},
        {QT_TR_NOOP("forward"), ":/rs/mainframe/dropdown list_icon_forward.png", WriteType::WriteForward},
        {QT_TR_NOOP("edit again"), nullptr, WriteType::WriteEditAgain},
    };
    for (const auto &w : writers) {
        QAction *action = m_contextMenu->addAction(m_menuPrefix + tr(w.text));
        if (w.icon)
            action->setIcon(QIcon(QString::fromLatin1(w.icon)));
        const int type = w.writeType;
        connect(action, &QAction::triggered, this, [this, type] {
            if (MailWriterWindow *writer = MailWriterWindow::findOrCreateWindow(mailId(), type)) {
                writer->showMaximized();
                writer->activateWindow();
            }
        });
    }
    m_contextMenu->addSeparator();
    if (HtmlPage *page = m_textBrowser->htmlPage()) {
        // The view's own copy: the selection as it shows, its pictures as data;
        // offered, as the page's own copy is, while something is selected.
        QAction *copy = m_contextMenu->addAction(m_menuPrefix + tr("Copy"));
        QAction *pageCopy = page->action(QWebEnginePage::Copy);
        copy->setEnabled(pageCopy->isEnabled());
        connect(pageCopy, &QAction::changed, copy, [copy, pageCopy] { copy->setEnabled(pageCopy->isEnabled()); });
        connect(copy, &QAction::triggered, m_textBrowser, [this] { m_textBrowser->copySelection(); });
        QAction *selectAll = page->action(QWebEnginePage::SelectAll);
        selectAll->setText(m_menuPrefix + tr("Select All"));
        m_contextMenu->addAction(selectAll);
    }
    m_contextMenu->addSeparator();
#ifdef ORVANA_UDISK_EDITION
    m_printMenu = new QMenu(m_menuPrefix + tr("Print"), this);
    connect(m_printMenu->addAction(m_menuPrefix + tr("Quit Print")), &QAction::triggered, this, &MailReader::quickPrint);
    connect(m_printMenu->addAction(m_menuPrefix + tr("Print Preview")), &QAction::triggered, this,
            &MailReader::printPreview);
    m_contextMenu->addMenu(m_printMenu);
#else
    connect(m_contextMenu->addAction(m_menuPrefix + tr("Export mail")), &QAction::triggered, this, [this] {
        const QString directory = ChooseDirectory(this, tr("Open Directory"), QString(),
                                                  QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
        // A cancelled chooser exports nothing (an empty folder meant "/").
        if (!directory.isEmpty())
            MailListModel::instance()->exportMail(mailId(), directory);
    });
    connect(m_contextMenu->addAction(m_menuPrefix + tr("Print")), &QAction::triggered, this, &MailReader::printPreview);
#endif
    m_contextMenu->addSeparator();
    connect(m_contextMenu->addAction(m_menuPrefix + tr("View mail source code")), &QAction::triggered, this,
            &MailReader::viewSource);
    connect(m_contextMenu->addAction(m_menuPrefix + tr("View mail html code")), &QAction::triggered, this,
            &MailReader::viewHtmlCode);
}

void MailReader::showBodyMenu(const QPoint &globalPosition, const QUrl &picture)
{
    HtmlPage *page = m_textBrowser->htmlPage();
    if (!page || pending() != 0 || mailId() == -1)
        return;
    if (picture.isEmpty()) {
        m_openBodyMenu = m_contextMenu;
        m_contextMenu->exec(globalPosition);
        return;
    }
    // Copy and Save As read the picture's file: only the message's own
    // pictures (in the MIME library's work folder) may be read.
    const QString path = picturePath(picture);
    const bool own = !path.isEmpty() && HtmlProfile::isAllowedLocalFile(path);
    QMenu menu;
    QAction *copy = menu.addAction(tr("Copy"));
    QAction *saveAs = menu.addAction(tr("Save As"));
    copy->setEnabled(own);
    saveAs->setEnabled(own);
    connect(copy, &QAction::triggered, this, [path] {
        QApplication::clipboard()->setImage(QImage(path), QClipboard::Clipboard);
    });
    connect(saveAs, &QAction::triggered, this, [this, path] {
        const QString name = ChooseSaveFileName(this, tr("Save Image"), QString(),
                                                tr("Images") + QStringLiteral(" (*.") + QFileInfo(path).suffix() +
                                                    QStringLiteral(")"));
        if (!name.isEmpty())
            QFile::copy(path, name);
    });
    m_openBodyMenu = &menu;
    menu.exec(globalPosition);
}

void MailReader::showHeaderMenu(QContextMenuEvent *event)
{
    const QString link = m_mailHeader->anchorAt(event->pos());
    const QString selection = m_mailHeader->textCursor().selectedText();
    if (link.isEmpty() && selection.isEmpty())
        return;
    QMenu menu;
    if (!link.isEmpty()) {
        IContactInfo *contacts = IContactInfo::instance();
        const int card = contacts ? contacts->readMailPageShowCard(m_accountAddress, link) : 0;
        QAction *detail = menu.addAction(tr("detail infomation"));
        // The facade answers -1 for an address without a card.
        detail->setEnabled(card > 0);
        connect(detail, &QAction::triggered, this, [this, link] {
            WContactInfoDialog dialog(m_accountAddress, link, 0);
            dialog.exec();
        });
        connect(menu.addAction(tr("write mail")), &QAction::triggered, this,
                [link] {
                    if (MailWriterOpener())
                        MailWriterOpener()(link);
                });
    }
    connect(menu.addAction(tr("copy")), &QAction::triggered, this, [this, link, selection] {
        if (!selection.isEmpty())
            doCopy();
        else
            QApplication::clipboard()->setText(link, QClipboard::Clipboard);
    });
    menu.exec(event->globalPos());
}

// ---- Copying the header -------------------------------------------------------------

QString MailReader::headerSelectionText() const
{
    const QTextCursor cursor = m_mailHeader->textCursor();
    QString html = cursor.selection().toHtml(QByteArray());
    if (html.isEmpty())
        return cursor.selectedText();
    const int start = html.indexOf(QLatin1String("<!--StartFragment-->"));
    if (start > 0)
        html.remove(0, start);
    for (const char *pattern : {"<!--StartFragment-->", "<!--EndFragment-->", "</p>", "</body>", "</html>", "</span>",
                                "<span [^>]+>"})
        html.remove(QRegularExpression(QString::fromLatin1(pattern)));
    html.replace(QLatin1String("<br />"), QLatin1String("\n"));
    // What else the fragment holds of markup (paragraphs of a selection over
    // several lines) goes; the address links stay for the next step.
    static const QRegularExpression otherTags(QStringLiteral("<(?!a href=\"|/a>)[^>]*>"));
    html.remove(otherTags);
    // Each address link becomes the name, the address in angle brackets and
    // the semicolons that were inside the link.
    static const QRegularExpression link(QStringLiteral("<a href=\"([^\"]+)\">([^<;]+)([;]*)</a>"),
                                         QRegularExpression::InvertedGreedinessOption);
    html.replace(link, QStringLiteral("\\2<\\1>\\3"));
    // The text's own characters, written as references in the fragment.
    html.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&nbsp;"), QLatin1String(" "))
        .replace(QChar(0x00a0), QLatin1Char(' '))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return html.isEmpty() ? cursor.selectedText() : html;
}

void MailReader::doCopy()
{
    QApplication::clipboard()->setText(headerSelectionText(), QClipboard::Clipboard);
}

// ---- Printing -------------------------------------------------------------------------

// What a print of the pane prints: its body with the subject and the header
// as shown (expanded or collapsed) above it; afterwards the pane loads its
// body again, so that the screen shows the mail without the heading.
void MailReader::startPrint(bool preview)
{
    MailPrint::Mail mail;
    mail.view = m_textBrowser;
    mail.subject = m_mailSubject->text();
    mail.header = m_mailHeader->toPlainText();
    const QPointer<MailReader> self(this);
    mail.restore = [self] {
        if (self)
            self->loadBody();
    };
    MailPrint::start(this, mail, preview ? MailPrint::Road::Preview : MailPrint::Road::Quick);
}

void MailReader::quickPrint()
{
    startPrint(false);
}

void MailReader::printPreview()
{
    startPrint(true);
}

// ---- Source views ---------------------------------------------------------------------------

QString MailReader::sourceFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/mailsource");
}

void MailReader::removeSourceFiles()
{
    QDir(sourceFolder()).removeRecursively();
}

// Written whole into the user's private folder (0700, files 0600): the
// mail's text is nobody else's to read.
QString MailReader::writeSourceFile(const QByteArray &bytes)
{
    const QString folder = sourceFolder();
    if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), S_IRWXU) != 0)
        return QString();
    static bool cleanupRegistered = false;
    if (!cleanupRegistered) {
        cleanupRegistered = true;
        connect(qApp, &QCoreApplication::aboutToQuit, [] { removeSourceFiles(); });
    }
    const QString path = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                         QStringLiteral(".txt");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
    return file.commit() ? path : QString();
}

void MailReader::showSource(const QString &text, const QString &title)
{
    const QString path = writeSourceFile(text.toUtf8());
    if (!path.isEmpty() && OpenWithDesktop(QUrl::fromLocalFile(path)))
        return;
    auto *browser = new QTextBrowser;
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setObjectName(QStringLiteral("sourceBrowser"));
    browser->setWindowTitle(title);
    browser->setPlainText(text);
    browser->resize(700, 500);
    browser->show();
}

void MailReader::viewSource()
{
    showSource(IMail::instance()->message(mailId()), QString());
}

void MailReader::viewHtmlCode()
{
    QByteArray html;
    QString charset;
    if (IMail::instance()->htmlText(mailId(), html, charset) != 0 || charset.isEmpty()) {
        Messagebox::information(tr("tip"), tr("Please wait for downloading"), QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    // The one text library decodes it: an unknown charset reads as UTF-8.
    showSource(CompatHtml(html, charset), charset);
}
