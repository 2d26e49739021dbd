#pragma once
// The mail list pane of the main window: a title line with the shown
// folder's name and mail count and the search box, the list view, and under
// it a link-style button that reports how many older mails of the folder
// are still on the server and collects them. It listens to the bus's type 3:
// (3,1) the list changed (the title), (3,2) a folder's older-mail count is
// known (the button, and the main window may go on with a collection it
// put off). Bus callbacks only queue the work onto the GUI thread.

#include "basewidgets/QssWidget.h"

class MailListView;
class MailSearchEdit;
class QLabel;
class QLayout;
class QPushButton;

class MailList : public QssWidget {
    Q_OBJECT
public:
    explicit MailList(QWidget *parent = nullptr);
    ~MailList() override;

    MailListView *mailListView() const { return m_view; }
    MailSearchEdit *searchEdit() const { return m_searchEdit; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QPushButton *collectMailButton() const { return m_collectMailButton; }
    QPushButton *searchAllButton() const { return m_searchAllButton; }

    // The height within `room` that shows the list's head (title row and
    // column titles) and as many whole rows as fit, one at least.
    int heightWithin(int room);

    // The bus callback of type 3; context is the pane.
    static void notifyCallback(int code, void *data, void *context);

public slots:
    // 1: the list changed; 2: folder mfID's older-mail count changed.
    void onNotify(int event, int mfID);
    void updateCollectButton();
    void onKeysChanged();
    // Clears the search text when it holds any (which ends the search).
    void resetSearchEdit();

signals:
    // The older-mail button was clicked for the shown folder.
    void sigCollectOldMail(int folderId);
    // A folder's older-mail count is known now.
    void sigOldMailCountKnown(int folderId);

private:
    QLayout *m_titleRow = nullptr;
    QLabel *m_titleLabel;
    MailSearchEdit *m_searchEdit;
    MailListView *m_view;
    QPushButton *m_searchAllButton;
    QPushButton *m_collectMailButton;
};
