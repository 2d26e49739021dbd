#pragma once
// An activity's times typed into the editor window (NewActivitiesWindow) as
// a person types them, for the tests that save an activity through it and
// wait for its reminder (MinuteAhead.h gives the minute).

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QString>
#include <QWidget>

// From `start` for half an hour, the reminder at the start.
inline void TypeActivityTimes(QWidget *editor, const QDateTime &start)
{
    auto field = [editor](const char *name) { return editor->findChild<QLineEdit *>(QLatin1String(name)); };
    auto combo = [editor](const char *name) { return editor->findChild<QComboBox *>(QLatin1String(name)); };
    field("m_startDateLineEdit")->setText(start.date().toString(Qt::ISODate));
    combo("m_startTimeComboBox")->setEditText(start.toString(QStringLiteral("hh:mm")));
    const QDateTime end = start.addSecs(1800);
    field("m_endDateLineEdit")->setText(end.date().toString(Qt::ISODate));
    combo("m_endTimeComboBox")->setEditText(end.toString(QStringLiteral("hh:mm")));
    combo("m_remindTimeComboBox")->setCurrentIndex(0); // at the start
}
