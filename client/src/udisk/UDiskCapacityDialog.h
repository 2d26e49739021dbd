#pragma once
// Before older mail is fetched onto the disk the program runs from: the
// core estimates the space the mails need (answered on bus type 6) while a
// loading animation runs; then the estimate is shown beside the disk's free
// space. exec() gives Ok with syncRequested() set when the user may go on:
// enough space, or "sync now" (offered after a minute without an answer).
//
// Thread rule: the bus callback runs on the core's engine thread and only
// emits signals; the widgets change in the slots on the GUI thread.

#include "basewidgets/Dialog.h"

#include "udisk/UDiskMetaTypes.h"

#include <memory>

class QLabel;
class QMovie;
class QPushButton;
class QTimer;

class UDiskCapacityDialog : public Dialog {
    Q_OBJECT
public:
    explicit UDiskCapacityDialog(int mailCount, QWidget *parent = nullptr);
    ~UDiskCapacityDialog() override;

    bool syncRequested() const { return m_syncRequested; }

    // Tests shorten the minute before "sync now" shows (0 restores it).
    static void setSyncOfferDelayForTests(int ms);

    static void notifyCallback(int code, void *data, void *context);

signals:
    void sigNotify(CHECK_CAPACITY pCpCy);
    void sigWrongTip();

public slots:
    void slotNotify(CHECK_CAPACITY pCpCy);
    void slotWrongTip();
    void slotUpdate();
    void slotSync();

private:
    QWidget *m_pLoadingWget;
    QWidget *m_pCapacityWget;
    QLabel *m_pGifLab;
    QLabel *m_pLoadTipLab;
    QPushButton *m_pSyncBtn;
    QLabel *m_pTipsLab;
    QLabel *m_pFreeLab;
    QLabel *m_pTotalLab;
    QLabel *m_errorLab;
    std::unique_ptr<QMovie> m_movie;
    QTimer *m_offerTimer;
    bool m_syncRequested = false;
    bool m_answered = false;
};
