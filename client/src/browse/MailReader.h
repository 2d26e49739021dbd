#pragma once
// The reader pane (a labelled pane until the reader is built): the mail it
// shows and the send state of that mail's work item.

#include <QLabel>

class MailReader : public QLabel {
    Q_OBJECT
public:
    explicit MailReader(QWidget *parent = nullptr);
    int mailId() const { return m_mailId; }
    void setMailId(int mailId);
    // How often setMailId ran (the reader reloads on every call).
    int loads() const { return m_loads; }

public slots:
    void slotWorkStatus(int workId, int status);

private:
    int m_mailId = 0;
    int m_loads = 0;
};
