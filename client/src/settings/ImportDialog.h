#pragma once
// Runs the import of the older client's mail: Start and Stop, the import's
// progress line and, at its end, its result in a message box. The dialog owns
// the import thread; every end goes through done(0) or a close.

#include "basewidgets/Dialog.h"

#include <functional>
#include <memory>

class ImportOldVersionMailThread;
class QLabel;
class QPushButton;

class ImportDialog : public Dialog {
    Q_OBJECT
public:
    explicit ImportDialog(QWidget *parent = nullptr);
    ~ImportDialog() override;

    // The bus callback of type 1 (any thread): progress (16) and finish (17)
    // texts go on to the GUI thread.
    static void notify(int code, void *data, void *context);
    // Asks the thread to stop and waits up to 10 s; a thread that ended is
    // released. Start is enabled again.
    void stopImport();

    QLabel *progressLabel() const { return m_label; }
    QPushButton *startButton() const { return m_startButton; }
    QPushButton *stopButton() const { return m_stopButton; }
    ImportOldVersionMailThread *importThread() const { return m_thread.get(); }

    // Test seam: makes the import threads (null restores the core's own).
    using ThreadFactory = std::function<ImportOldVersionMailThread *()>;
    static void setThreadFactory(ThreadFactory factory);

signals:
    void sigNotify(int event, QString data);

public slots:
    void onNotify(int event, QString data);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    static ImportOldVersionMailThread *makeThread();
    void start();

    QLabel *m_label;
    std::unique_ptr<ImportOldVersionMailThread> m_thread;
    QPushButton *m_startButton;
    QPushButton *m_stopButton;
};
