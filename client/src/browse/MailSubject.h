#pragma once
// The subject line of the reader pane: selectable, word-wrapped plain text
// with its own Copy and Select All menu. Runs of Latin letters longer than
// a line get spaces so that word wrap can break them.

#include <QLabel>

class QAction;
class QMenu;

class MailSubject : public QLabel {
    Q_OBJECT
public:
    explicit MailSubject(QWidget *parent = nullptr);
    ~MailSubject() override;

    void setSubject(const QString &subject);
    // What setSubject shows for a subject (the label's text).
    static QString brokenSubject(const QString &subject);

    QMenu *menu() const { return m_menu.get(); }
    QAction *copyAction() const { return m_copyAction; }

private:
    std::unique_ptr<QMenu> m_menu;
    QAction *m_copyAction;
};
