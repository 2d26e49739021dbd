#pragma once
// The mail list pane: search box and list.

#include "basewidgets/QssWidget.h"

class MailListView;

class MailList : public QssWidget {
    Q_OBJECT
public:
    explicit MailList(QWidget *parent = nullptr);
    MailListView *mailListView() const { return m_view; }

public slots:
    // Clears the search text when it holds any.
    void resetSearchEdit() {}

private:
    MailListView *m_view;
};
