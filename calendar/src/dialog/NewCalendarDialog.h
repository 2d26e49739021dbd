#pragma once
// The calendar editor: name, description and colour of a calendar, new
// under a calendar group (mode 0, id = the group) or edited (mode 1, id =
// the calendar). Shown modeless and deleted when closed. Open dialogs are
// listed (GUI thread only), so a second edit of one calendar shows the open
// dialog; new-calendar requests always make a new one.
//
// Closing with changes asks whether to save; the dialog closes only when
// the save happened or the changes are discarded (also on Escape). A closed
// dialog leaves the list at once and is deleted later. A stored colour that none
// of the ten boxes holds ticks no box and is kept unless the user ticks one.
// The sharing area is built but stays hidden and stores nothing.

#include "basewidgets/Dialog.h"

#include "message/CalendarData.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QStringList>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTextEdit;

class NewCalendarDialog : public Dialog {
    Q_OBJECT
public:
    enum Mode { NewMode = 0, EditMode = 1 };

    // In edit mode the open dialog of `id` when there is one; else a new
    // dialog. Shown either way.
    static NewCalendarDialog *open(int id, int mode);
    // Closes every open dialog of `id` (after the calendar was deleted).
    static void closeFor(int id);
    // The open dialogs, in opening order.
    static QList<NewCalendarDialog *> dialogs();

    NewCalendarDialog(int id, int mode, QWidget *parent = nullptr);
    ~NewCalendarDialog() override;

    int id() const { return m_id; }
    int mode() const { return m_mode; }
    QSharedPointer<CalendarData> record() const { return m_record; }

    // The ten colours: box (object) names and values, in box-id order.
    static const QStringList &colorNames();
    static const QStringList &colorValues();

public slots:
    void slotSaveSettings();
    // Escape closes as the title bar does: with the question about changes.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void buildShareTable();
    void wire();
    void load();
    // Saves; false when nothing was written (the name is used already).
    bool save();
    bool changed() const;
    void askBeforeClosing(QCloseEvent *event);
    void rememberState();
    void limitDescription();

    QLineEdit *m_nameEdit;
    QTextEdit *m_describeEdit;
    QMap<QString, QString> m_colorMap;
    QLabel *m_tooltipLabel;
    QLabel *m_tableBottomLabel;
    QLabel *m_shareLabel;
    QTableWidget *m_shareTable;
    QButtonGroup *m_colorGroup;
    bool m_withShareRow = true;
    int m_id;
    int m_mode;
    int m_rememberedColor = -1;
    QSharedPointer<CalendarData> m_record;
};
