#pragma once
// The last page of the USB-disk installation wizard: follows the
// installation the core runs (bus type 6) with its step in words, the mails
// downloaded so far, a progress bar and an animation; while the download
// runs, "jump" skips the mails not yet downloaded. The page ends in one of
// two states: finished (button "finish") or failed ("install failed" with
// the reason in one line, button "certain"); it stays there whatever is
// posted afterwards. Its one button ends exec() with QMessageBox::Cancel,
// upon which the wizard asks the core to end the installation.
//
// Thread rule: the bus callback runs on the posting thread and only copies
// the datum into a queued signal; every widget change happens on the GUI
// thread.

#include "basewidgets/Dialog.h"

#include "udisk/UDiskMetaTypes.h"

#include <memory>

class QLabel;
class QMovie;
class QProgressBar;

class UDiskDloadCopyFile : public Dialog {
    Q_OBJECT
public:
    // A type-6 post as the page reads it.
    struct Event {
        int code = 0;                               // kUDiskProgress or a failure code (5, 6, 9)
        UDiskMail::UDISK_INSTALL_PARAMS progress;   // code 8
        int reason = UDISK_FAIL_OTHER;              // code 6: UDISK_FAIL_REASON
    };
    // Copies a post the page shows into `event`; false for any other.
    static bool eventOf(int code, const void *data, Event &event);

    explicit UDiskDloadCopyFile(QWidget *parent = nullptr);
    ~UDiskDloadCopyFile() override;

    // Shows an event that the page's own callback did not hear (it came
    // before the page was made).
    void applyEvent(const Event &event);

    static void notifyCallback(int code, void *data, void *context);

signals:
    void sigNotify(UDiskMail::UDISK_INSTALL_PARAMS param);
    void sigInstallFailed(int code, int reason);

public slots:
    void slotNotify(UDiskMail::UDISK_INSTALL_PARAMS param);
    // A failed installation (6,6) with its reason, a failed space check
    // (6,5) or too little space on the disk (6,9).
    void slotInstallFailed(int code, int reason);
    void slotJump();

private:
    QLabel *m_pBackGroundLab;
    QLabel *m_pGifLab;
    QLabel *m_pUsbLab;
    QLabel *m_pGressLab;
    QLabel *m_pReasonLab;
    QLabel *m_pTipsLab;
    QPushButton *m_pJumpBtn;
    QProgressBar *m_pProgressBar;
    QLabel *m_pProgressLab;
    std::unique_ptr<QMovie> m_movie;
    int m_notDownloaded = 0;
    bool m_ended = false;
};

Q_DECLARE_METATYPE(UDiskDloadCopyFile::Event)
