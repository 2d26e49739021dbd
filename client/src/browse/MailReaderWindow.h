#pragma once
// A mail in a window of its own: a title bar, the reader's tool bar and a
// reader pane; a new window opens with the size and place the last one had
// (at first most of the screen). The open windows form one list for the whole program, so a
// mail already open is brought forward instead of opening twice. A window
// closes itself when its mail is removed from the store, and turns the tool
// bar's reply, reply-all and forward into composer windows. GUI thread, except
// the bus callback, which hands the close to the GUI thread.

#include "basewidgets/StretchWidget.h"

#include <QList>

class MailReader;
class MailToolBar;
class TitleBar;
class WindowPlaceMemory;

class MailReaderWindow : public StretchWidget {
    Q_OBJECT
public:
    // The window showing that mail (made when there is none), shown and
    // activated, its mail (re)loaded.
    static MailReaderWindow *showMail(int mailId);
    // The window showing that mail; null when none does.
    static MailReaderWindow *findWindow(int mailId);
    // The window showing the mail file at that path (an .eml opened from
    // outside); null when none does.
    static MailReaderWindow *findFileWindow(const QString &path);
    static void closeAll();
    // How often closeAll ran (the shell's tests count it).
    static int closeAllCalls();
    static QList<MailReaderWindow *> windows();

    explicit MailReaderWindow(QWidget *parent = nullptr);
    ~MailReaderWindow() override;

    int mailId() const;
    void setMailId(int mailId);
    // The file this window's mail was read from, when it came from one.
    void setFilePath(const QString &path);
    MailReader *reader() const { return m_reader; }
    MailToolBar *toolBar() const { return m_toolBar; }
    TitleBar *titleBar() const { return m_titleBar; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    static void notifyCallback(int code, void *data, void *context);
    void openWriter(int writeType);

    TitleBar *m_titleBar = nullptr;
    MailToolBar *m_toolBar = nullptr;
    MailReader *m_reader = nullptr;
    // The size, place and maximised state the next reader window opens with.
    WindowPlaceMemory *m_place = nullptr;
    QString m_filePath;
};
