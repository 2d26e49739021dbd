// The activity card.
#include "popup/ActivitiesTooltips.h"

ActivitiesTooltips::ActivitiesTooltips(QSharedPointer<CalendarActionData> action, QWidget *parent)
    : QssWidget(parent)
    , m_action(std::move(action))
{
    setObjectName(QStringLiteral("ActivitiesTooltips"));
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
}

void ActivitiesTooltips::showAbout(QWidget *target)
{
    move(target->mapToGlobal(QPoint(target->width(), target->height() / 2 - 60)));
    show();
}
