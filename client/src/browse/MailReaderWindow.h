#pragma once
// A mail in a window of its own (a labelled window until the reader window is
// built). The open windows form one list for the whole program.

#include "basewidgets/StretchWidget.h"

#include <QList>

class MailReader;

class MailReaderWindow : public StretchWidget {
    Q_OBJECT
public:
    // The window showing that mail, made when there is none.
    static MailReaderWindow *showMail(int mailId);
    // The window showing that mail; null when none does.
    static MailReaderWindow *findWindow(int mailId);
    static void closeAll();
    static int closeAllCalls();

    ~MailReaderWindow() override;
    int mailId() const;
    void setMailId(int mailId);
    MailReader *reader() const { return m_reader; }

private:
    explicit MailReaderWindow(int mailId);
    MailReader *m_reader;
};
