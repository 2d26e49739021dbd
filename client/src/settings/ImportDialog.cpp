// The older client's mail import: starting, stopping and its result.

#include "settings/ImportDialog.h"

#include "services/OrvanaLog.h"
#include "services/ShellServices.h"

#include "kelvane/ImportOldVersionMailThread.h"
#include "kelvane/NotifyCodes.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/WidgetUtil.h"

#include "base/Notify.h"

#include <log4cpp/Category.hh>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Runs the mail import on a worker thread and shows its progress in a label. The worker's messages
// arrive in the static notify(), which passes a copy of the text through a queued signal to
// onNotify() on the dialog's thread. The Stop button, closing the window and the end of a run all
// go through stopImport(), which waits for the thread at most this long, ten seconds.
constexpr unsigned long kStopWaitMs = 10000;

// A function-local static, made on first use and empty until setThreadFactory() fills it.
ImportDialog::ThreadFactory &threadFactory()
{
    static ImportDialog::ThreadFactory made;
    return made;
}

QPushButton *importButton(const QString &text)
{
    QPushButton *button = MakeRadiusButton(text);
    button->setMinimumWidth(80);
    return button;
}

} // namespace

// Has to be set before a dialog is built, as the constructor already makes its first thread.
void ImportDialog::setThreadFactory(ThreadFactory made)
{
    threadFactory() = std::move(made);
}

ImportOldVersionMailThread *ImportDialog::makeThread()
{
    return threadFactory() ? threadFactory()() : new ImportOldVersionMailThread;
}

ImportDialog::ImportDialog(QWidget *parent)
    : Dialog(tr("Import Old Mail"), QMessageBox::NoButton, QMessageBox::NoButton, parent)
    , m_label(new QLabel(tr("Click Start button to import old mails")))
    , m_thread(makeThread())
    , m_startButton(importButton(tr("Start")))
    , m_stopButton(importButton(tr("Stop")))
{
    InitShellResources();
    setFixedSize(400, 200);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    auto *content = new QVBoxLayout(contentWidget());
    content->setContentsMargins(20, 10, 20, 10);
    content->addWidget(m_label);
    m_stopButton->setEnabled(false);

    // The base dialog's button row, which holds only these two.
    if (QWidget *row = findChild<QWidget *>(QStringLiteral("bottomWidget"))) {
        if (auto *buttons = qobject_cast<QHBoxLayout *>(row->layout())) {
            buttons->addWidget(m_startButton);
            buttons->addWidget(m_stopButton);
        }
        row->setStyleSheet(QStringLiteral("QPushButton { min-height: 24px; border: 1px solid #c8c8c8;"
                                          " border-radius: 3px; background: white; padding: 0 12px; }"
                                          "QPushButton:disabled { background: #eeeeee; color: #999999; }"));
        row->show();
    }

    // Queued, so that onNotify() runs from the dialog's event loop even when the signal is sent on
    // the worker thread.
    connect(this, &ImportDialog::sigNotify, this, &ImportDialog::onNotify, Qt::QueuedConnection);
    connect(m_startButton, &QPushButton::clicked, this, &ImportDialog::start);
    connect(m_stopButton, &QPushButton::clicked, this, [this] {
        stopImport();
        done(0);
    });
    // Registered last, when the widgets and the connection that a message needs are in place.
    AddNotify(kNotifyMail, &ImportDialog::notify, this);
}

ImportDialog::~ImportDialog()
{
    // Unregistered before the wait, so that no new message is directed at a dialog that is going
    // away.
    DeleteNotify(&ImportDialog::notify, this);
    if (m_thread && m_thread->isRunning()) {
        m_thread->setStop(true);
        if (!m_thread->wait(kStopWaitMs)) {
            // Deleting a running thread would end the program; it is left to
            // finish on its own.
            OrvanaLog().warn("ImportDialog: the import thread did not stop, it is left running");
            m_thread.release();
        }
    }
}

void ImportDialog::start()
{
    m_startButton->setEnabled(false);
    m_stopButton->setEnabled(true);
    // stopImport() frees a thread that has ended, so a further start needs a new one.
    if (!m_thread)
        m_thread.reset(makeThread());
    m_thread->start();
}

// Asks the thread to stop and blocks the caller until it has ended or the wait runs out. The
// object is freed only after a successful wait, since a running QThread must not be deleted. A
// thread that was never started counts as ended at once.
void ImportDialog::stopImport()
{
    if (!m_thread)
        return;
    m_thread->setStop(true);
    if (m_thread->wait(kStopWaitMs))
        m_thread.reset();
    m_startButton->setEnabled(true);
    m_stopButton->setEnabled(false);
}

// The context is the dialog given to AddNotify(). The text is copied into the signal, because the
// pointer need not outlive this call.
void ImportDialog::notify(int code, void *data, void *context)
{
    if ((code != kImportProgress && code != kImportFinished) || !data || !context)
        return;
    emit static_cast<ImportDialog *>(context)->sigNotify(code, *static_cast<const QString *>(data));
}

// A message that was still queued when the thread was freed only changes the label at most;
// progress during a run ends at the second check.
void ImportDialog::onNotify(int event, QString data)
{
    if (event == kImportProgress)
        m_label->setText(data);
    if (!m_thread)
        return;
    if (event == kImportFinished && !m_thread->hasFinished() && !m_thread->isFinished()) {
        // The finish text is posted just before the run ends: wait for that
        // end, or the dialog would stay "running" with its result dropped.
        m_thread->wait(kStopWaitMs);
    }
    if (!m_thread->hasFinished() && !m_thread->isFinished())
        return;
    // Frees the thread before the message box opens its own event loop.
    stopImport();
    if (event == kImportFinished) {
        hide();
        Messagebox::information(tr("tip"), data, QMessageBox::Ok, QMessageBox::Ok);
    }
    done(0);
}

void ImportDialog::closeEvent(QCloseEvent *event)
{
    stopImport();
    Dialog::closeEvent(event);
}
