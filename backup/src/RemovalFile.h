#pragma once
// The progress window of a backup: it starts the worker at once and shows its
// percentage; its button reads "finish" when the backup file is in place. A
// failed backup shows why, with the percentage where it stopped. Closing the
// window before the end stops the worker and removes what it had written.

#include "basewidgets/Dialog.h"

#include "BackupWorker.h"

#include <atomic>
#include <thread>

class QLabel;
class QMovie;
class QProgressBar;

class RemovalFile : public Dialog {
    Q_OBJECT
public:
    explicit RemovalFile(const QString &target, QWidget *parent = nullptr);
    ~RemovalFile() override;

    bool succeeded() const { return m_succeeded; }

signals:
    void sigNotify(int percent);

private slots:
    void slotNotify(int percent);
    void slotFinished(bool ok, int percent, const QString &error);

private:
    static void notifyCallback(int code, void *data, void *context);
    void startBackupThread();

    QString m_target;
    QLabel *m_pBackGroundLab;
    QLabel *m_pGifLab;
    QLabel *m_pUsbLab;
    QLabel *m_pGressLab;
    QProgressBar *m_pProgressBar;
    QLabel *m_pProgressLab;
    QMovie *m_movie;
    std::atomic_bool m_cancel{false};
    std::thread m_worker;
    bool m_succeeded = false;
};
