#pragma once
// The window of the due reminders: a table of them (subject, end time), the
// details of the selected one, and open, "del" (clear its reminder), "all
// delete" and "remind again" after a chosen lead. One shared instance, made
// on the first instance() call on the GUI thread and never destroyed; every
// instance() call replaces its list by the core's current due reminders.
// Subjects and places are shown as plain text.

#include "basewidgets/Dialog.h"

#include "message/CalendarData.h"

#include <QList>
#include <QModelIndex>
#include <QSharedPointer>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class RemindManageDialog : public Dialog {
    Q_OBJECT
public:
    // The shared dialog, reloaded. Callers show() it.
    static RemindManageDialog *instance();

    void setSubject(const QString &text);
    void setTime(const QString &text);
    void setPlace(const QString &text);

    // The reminders listed, row i showing entry i.
    QList<QSharedPointer<CalendarActionData>> reminders() const { return m_reminders; }

public slots:
    void slotSelectChanged(QModelIndex index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    RemindManageDialog();
    ~RemindManageDialog() override;

    void build();
    void createParts();
    void layOutParts();
    void setUpTable();
    void reload();
    void updateButtons();
    void updateTitle();
    void openRow(int row);
    void clearOne();
    void clearAll();
    void remindAgain();
    // Takes entry `row` out of the list and the table.
    void removeRow(int row);

    QStringList m_leadNumbers;
    QLabel *m_subjectLabel;
    QLabel *m_timeLabel;
    QLabel *m_placeLabel;
    QTableWidget *m_remindTableWidget;
    QLabel *m_tableBottomLabel;
    QPushButton *m_allDelBtn;
    QPushButton *m_openBtn;
    QPushButton *m_delBtn;
    QLabel *m_tipLabel;
    QComboBox *m_nextRemindTimeCombo;
    QPushButton *m_remindAgainBtn;
    QList<QSharedPointer<CalendarActionData>> m_reminders;
};
