// The day's activity list.
#include "popup/ActivitiesList.h"

ActivitiesList::ActivitiesList(const QDate &day, QWidget *parent)
    : QssWidget(parent)
    , m_day(day)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::SubWindow);
    setAttribute(Qt::WA_DeleteOnClose);
}

void ActivitiesList::showAt(const QPoint &anchor)
{
    move(anchor);
}
