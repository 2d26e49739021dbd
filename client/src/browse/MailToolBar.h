#pragma once
// The row of commands at the top of a reader window: reply, reply to all,
// forward, delete, delete for good, spam, read/unread, star, move or copy to
// a folder, print preview and, for a mail opened from an .eml file, import.
// Reply, reply to all, forward and printing go to the window as signals; the
// other commands call the mail facades themselves, and those that take the
// mail out of view close the window. GUI thread only.

#include "basewidgets/QssWidget.h"

#include <QMenu>

#include <functional>

class QPushButton;

class MailToolBar : public QssWidget {
    Q_OBJECT
public:
    explicit MailToolBar(QWidget *parent = nullptr);
    ~MailToolBar() override;

    void setMailId(int mailId);
    int mailId() const { return m_mailId; }
    // The file a temporary mail was opened from: "Import" stores that file
    // into the folder the user picks.
    static void setEmlPath(int mailId, const QString &path);

    // The rule manager lives in settings/, above the reader: the shell
    // registers what opens it.
    static void setRuleManagerOpener(std::function<void()> open);

signals:
    void sigRespondTriggered();
    void sigRespondAllTriggered();
    void sigForwardTriggered();
    void sigPrintTriggered();
    void sigPrintPreviewTriggered();

private:
    QPushButton *makeButton(const char *objectName, const QString &text);
    void layOutButtons();
    void connectButtons();
    static QWidget *createSeparator();
    void announceRemoval();
    void closeWindow();
    void deleteMail();
    void completelyDelete();
    void spam();
    void toggleRead();
    void toggleStar();
    void moveOrCopy(bool move);
    void import();

    int m_mailId = -1;
    QPushButton *m_replyButton = nullptr;
    QPushButton *m_replyAllButton = nullptr;
    QPushButton *m_forwardButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_completelyDeleteButton = nullptr;
    QPushButton *m_pDeleteAllButton = nullptr;  // the same command as a large button
    QPushButton *m_spamButton = nullptr;
    QPushButton *m_readedMarkButton = nullptr;
    QPushButton *m_targetStarButton = nullptr;
    QPushButton *m_moveButton = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_dropdownButton = nullptr;
    QPushButton *m_printPreviewButton = nullptr;
    QPushButton *m_ruleButton = nullptr;
    QPushButton *m_importButton = nullptr;
    QMenu m_moveMenu;
    QMenu m_printMenu;
    QMenu m_ruleMenu;
};
