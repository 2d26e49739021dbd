/*
 * Turns a new-mail announcement into a sound and up to two small windows stacked at the screen's
 * edge. showText fills the pool when it is empty, takes a window from it for each mail or for a
 * summary, and then places whatever is in s_shown. Showing a window arms the input watcher, whose
 * callback starts the one shared close timer; the timer ends in closeAll, which empties the pool.
 * Mail data, sound and watcher come through NewMailTipServices, so a replacement can be installed.
 * The pool, list and timer are file-wide and have no lock.
 */
#include "shell/NewMailTip.h"

#include "shell/InputWatcher.h"
#include "shell/MainWindow.h"
#include "services/OrvanaLog.h"
#include "services/ShellServices.h"

#include "browse/MailReaderWindow.h"

#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"

#include "base/CTrans.h"
#include "base/EMailAddress.h"

#include "kelvane/IMail.h"
#include "kelvane/IMailFolder.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSoundEffect>
#include <QTimer>
#include <log4cpp/Category.hh>

namespace {

// Returns a reference so that install() can assign through it. The local static exists from the
// first call, whatever the order of static initialisation.
NewMailTipServices *&installedServices()
{
    static NewMailTipServices *services = nullptr;
    return services;
}

// Shared by all pop-ups for the whole process.
QVector<NewMailTip *> s_pool;
QList<NewMailTip *> s_shown;
QTimer *s_closeTimer = nullptr;
// Next pool index to reuse when no pop-up is hidden. It survives closeAll and may equal the pool
// size; takeTip wraps it before use.
int s_nextTip = 0;

} // namespace

NewMailTipServices::~NewMailTipServices() = default;

// The choice is made on each call, so an install() takes effect from the next call on.
NewMailTipServices *NewMailTipServices::instance()
{
    static NewMailTipServices core;
    return installedServices() ? installedServices() : &core;
}

void NewMailTipServices::install(NewMailTipServices *services)
{
    installedServices() = services;
}

QString NewMailTipServices::senderOf(int mailId)
{
    return IMail::instance()->Sender(mailId);
}

QString NewMailTipServices::subject(int mailId)
{
    return IMail::instance()->Subject(mailId);
}

int NewMailTipServices::inboxId(int accountId)
{
    return IMailFolder::Instance()->inboxID(accountId);
}

void NewMailTipServices::playSound()
{
    // Created at the first sound. Being static, it can be used in the lambda below without a
    // capture.
    static QSoundEffect *effect = nullptr;
    if (!effect) {
        effect = new QSoundEffect; // lives as long as the program
        effect->setSource(QUrl(QStringLiteral("qrc:/rs/newmailtip.wav")));
        QObject::connect(effect, &QSoundEffect::statusChanged, [] {
            if (effect->status() == QSoundEffect::Error)
                OrvanaLog().warn("new-mail tip: the sound cannot be played");
        });
    }
    effect->play();
}

InputWatcher *NewMailTipServices::inputWatcher()
{
    return DefaultInputWatcher();
}

NewMailTip::NewMailTip(QWidget *parent)
    : QssWidget(parent),
      m_closeButton(new QPushButton(this)),
      m_accountLabel(new QLabel(QStringLiteral("acc"), this)),
      m_textLabel(new QLabel(QStringLiteral("text"), this))
{
    InitShellResources();
    setWindowFlags(Qt::ToolTip);
    setFixedSize(300, 80);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/newmailtip.qss")));

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("iconLabel"));
    icon->setPixmap(QPixmap(QStringLiteral(":/rs/mainframe/program.ico")).scaled(40, 40, Qt::KeepAspectRatio,
                                                                               Qt::SmoothTransformation));
    icon->setGeometry(20, 20, 40, 40);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    // The close button in the top-right corner, whole inside the border; the
    // account label, below its top, stops short of it.
    m_closeButton->setGeometry(270, 5, 24, 24);
    m_accountLabel->setObjectName(QStringLiteral("m_accountLabel"));
    m_accountLabel->setWordWrap(false);
    m_accountLabel->setGeometry(80, 20, 170, 20);
    m_textLabel->setObjectName(QStringLiteral("m_textLabel"));
    m_textLabel->setWordWrap(false);
    m_textLabel->setGeometry(80, 44, 190, 20);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);

    // The first pop-up creates the timer, so code that can run without one must test the pointer
    // for null.
    if (!s_closeTimer) {
        s_closeTimer = new QTimer; // shared by all pop-ups, never freed
        s_closeTimer->setSingleShot(true);
        s_closeTimer->setInterval(5000);
        connect(s_closeTimer, &QTimer::timeout, &NewMailTip::closeAll);
    }
}

// Takes the pointer out of both lists, so that showText and takeTip cannot meet a deleted pop-up.
// After closeAll there is nothing left to remove.
NewMailTip::~NewMailTip()
{
    s_pool.removeAll(this);
    s_shown.removeAll(this);
}

const QVector<NewMailTip *> &NewMailTip::pool()
{
    return s_pool;
}

const QList<NewMailTip *> &NewMailTip::shown()
{
    return s_shown;
}

QTimer *NewMailTip::closeTimer()
{
    return s_closeTimer;
}

void NewMailTip::closeAll()
{
    // Every pop-up goes at once; the next announcement makes a fresh pair.
    const QVector<NewMailTip *> tips = s_pool;
    // The lists are emptied before the deferred deletion runs, so an announcement arriving in
    // between builds new pop-ups instead of reusing dying ones.
    s_pool.clear();
    s_shown.clear();
    for (NewMailTip *tip : tips) {
        tip->hide();
        tip->deleteLater();
    }
}

// The limit applies to the text alone; the dots are added after measuring and come on top of
// maxWidth.
QString NewMailTip::shortened(const QString &text, int maxWidth)
{
    QString result = text;
    bool cut = false;
    while (!result.isEmpty() && GetStringWidth(result) > maxWidth) {
        result.chop(1);
        cut = true;
    }
    if (cut)
        result += QStringLiteral(" ...");
    return result;
}

void NewMailTip::showText(const NewMailData &data)
{
    OrvanaLog().debug("new-mail tip: account %d, %d new mails", data.accountId, data.mailCount);
    NewMailTipServices *services = NewMailTipServices::instance();
    if (s_pool.isEmpty()) {
        s_pool.append(new NewMailTip);
        s_pool.append(new NewMailTip);
    }
    ShellServices *settings = ShellServices::instance();
    // Only the exact text "false" silences the sound; an empty value plays it. The sound does not
    // depend on the pop-up setting tested next.
    if (settings->item(4) != QLatin1String("false"))
        services->playSound();
    if (settings->item(3) == QLatin1String("false"))
        return;

    // A summary replaces older pop-ups of the same account, while single mails leave them
    // standing. For example, a count of 2 with two ids gives two pop-ups; a count of 3, or no ids,
    // gives one summary.
    if (data.mailCount > 2 || data.mailIds.empty()) {
        NewMailTip *tip = takeTip();
        // Walks a copy because the body removes from s_shown. The taken pop-up is removed too, or
        // appending it below would list it twice.
        for (NewMailTip *other : QList<NewMailTip *>(s_shown))
            if (other->m_accountId == data.accountId || other == tip || other->isHidden()) {
                s_shown.removeAll(other);
                other->hide();
            }
        tip->doShowNumber(data.mailCount, data.accountId);
        s_shown.append(tip);
    } else {
        for (int id : data.mailIds) {
            NewMailTip *tip = takeTip();
            for (NewMailTip *other : QList<NewMailTip *>(s_shown))
                if (other == tip || other->isHidden()) {
                    s_shown.removeAll(other);
                    other->hide();
                }
            tip->doShowMail(id, data.accountId);
            s_shown.append(tip);
        }
    }

    // Measured from the screen's top-left corner, bottom pop-up first.
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // A pop-up is 300 wide and 80 high, so this leaves 20 pixels at the right and below. With an
    // area of 1920 by 1040 the first goes to 1600, 940 and the second to 1600, 840.
    const int x = area.width() - 320;
    int y = area.height() - 100;
    for (NewMailTip *tip : s_shown) {
        tip->move(x, y);
        y -= 100;
    }
}

// Prefers a hidden pop-up, otherwise takes the visible ones in turn. The pool must not be empty;
// showText sees to that.
NewMailTip *NewMailTip::takeTip()
{
    for (NewMailTip *tip : s_pool)
        if (tip->isHidden())
            return tip;
    if (s_nextTip >= s_pool.size())
        s_nextTip = 0;
    return s_pool.at(s_nextTip++);
}

QString NewMailTip::shortenedFor(QLabel *label, const QString &text)
{
    // Applies the style sheet's font first; otherwise the text would be measured in the wrong
    // face.
    label->ensurePolished();
    const QFontMetrics metrics(label->font());
    const int width = label->width();
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString dots = QStringLiteral(" ...");
    QString result = text;
    // The dots are measured along with the text. If not even one character fits, the dots alone
    // are returned.
    while (!result.isEmpty() && metrics.horizontalAdvance(result + dots) > width)
        result.chop(1);
    return result + dots;
}

void NewMailTip::doShowMail(int mailId, int accountId)
{
    OrvanaLog().debug("new-mail tip: mail %d of account %d", mailId, accountId);
    m_mailId = mailId;
    m_accountId = accountId;
    NewMailTipServices *services = NewMailTipServices::instance();
    m_accountLabel->setText(shortenedFor(m_accountLabel, EMailShowName(services->senderOf(mailId))));
    const QString subject = services->subject(mailId);
    // 170 leaves 20 pixels of the 190-pixel label for the dots.
    m_textLabel->setText(shortened(subject, 170));
    showAndWatchInput();
}

void NewMailTip::doShowNumber(int count, int accountId)
{
    OrvanaLog().debug("new-mail tip: %d new mails of account %d", count, accountId);
    // -1 marks a summary; mousePressEvent then opens the account's inbox instead of a mail.
    m_mailId = -1;
    m_accountId = accountId;
    MailAccount account;
    ShellServices::instance()->account(accountId, account);
    m_accountLabel->setText(CTrans::StdString2QString(account.sAccount));
    m_textLabel->setText(tr("You received") + QLatin1Char(' ') + QString::number(count) + QLatin1Char(' ') +
                         tr("emails"));
    showAndWatchInput();
}

void NewMailTip::showAndWatchInput()
{
    show();
    InputWatcher *watcher = NewMailTipServices::instance()->inputWatcher();
    // A watch already running serves the later pop-ups too. The callback captures no pop-up, so it
    // stays valid after they are deleted. Without a watcher, only the pointer leaving a pop-up
    // starts the countdown.
    if (watcher && !watcher->isWatching())
        watcher->watch([] {
            if (s_closeTimer)
                s_closeTimer->start();
        });
}

void NewMailTip::mousePressEvent(QMouseEvent *)
{
    if (m_mailId == -1) {
        MainWindow *window = MainWindow::instance();
        if (window->isMinimized())
            window->showNormal();
        else
            window->show();
        window->activateWindow();
        window->selectFolder(NewMailTipServices::instance()->inboxId(m_accountId));
        return;
    }
    if (MailReaderWindow *reader = MailReaderWindow::showMail(m_mailId)) {
        reader->show();
        reader->activateWindow();
    }
}

void NewMailTip::enterEvent(QEvent *)
{
    // The timer is shared, so resting on one pop-up keeps the other open as well.
    if (s_closeTimer)
        s_closeTimer->stop();
    m_closeButton->show();
}

void NewMailTip::leaveEvent(QEvent *)
{
    // Starts the full 5 seconds again, not the remainder from before the pointer entered.
    if (s_closeTimer)
        s_closeTimer->start();
    m_closeButton->hide();
}
