#pragma once
// The new-mail pop-ups in the bottom-right corner of the screen: one per new
// mail (sender and subject) when one or two arrived, otherwise one summary
// with the count. At most two exist; they stay until the user is back (the
// next input) and go 5 s later unless the pointer rests on one. GUI thread
// only.

#include "kelvane/NotifyCodes.h"

#include "basewidgets/QssWidget.h"

#include <QList>
#include <QString>
#include <QVector>

class InputWatcher;
class QLabel;
class QPushButton;
class QTimer;

// What the pop-ups read of the core and how they sound; tests install a
// recording one.
class NewMailTipServices {
public:
    virtual ~NewMailTipServices();
    static NewMailTipServices *instance();
    // Installs `services` (not owned); null returns to the core's own.
    static void install(NewMailTipServices *services);

    virtual QString senderOf(int mailId);
    virtual QString subject(int mailId);
    virtual int inboxId(int accountId);
    // Plays the new-mail sound; without an audio device only a log line.
    virtual void playSound();
    // Watches for the user's next input; the application's own events by default.
    virtual InputWatcher *inputWatcher();
};

class NewMailTip : public QssWidget {
    Q_OBJECT
public:
    explicit NewMailTip(QWidget *parent = nullptr);
    ~NewMailTip() override;

    // Announces the new mails of one account.
    static void showText(const NewMailData &data);

    int mailId() const { return m_mailId; }
    int accountId() const { return m_accountId; }
    QLabel *accountLabel() const { return m_accountLabel; }
    QLabel *textLabel() const { return m_textLabel; }
    QPushButton *closeButton() const { return m_closeButton; }

    // The pop-ups that exist, and those placed on the screen (bottom first).
    static const QVector<NewMailTip *> &pool();
    static const QList<NewMailTip *> &shown();
    // The countdown after the user's input; null before the first pop-up.
    static QTimer *closeTimer();
    // What the countdown does: deletes every pop-up.
    static void closeAll();
    // `text` cut to `maxWidth` pixels, ending in " ..." when cut.
    static QString shortened(const QString &text, int maxWidth);
    // `text` cut so that it, with its " ...", fits `label` in the label's
    // own face (a bold face is wider than the common one).
    static QString shortenedFor(QLabel *label, const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    static NewMailTip *takeTip();
    void doShowMail(int mailId, int accountId);
    void doShowNumber(int count, int accountId);
    void showAndWatchInput();

    QPushButton *m_closeButton;
    QLabel *m_accountLabel;
    QLabel *m_textLabel;
    int m_mailId = -1;
    int m_accountId = -1;
};
