#include "basewidgets/Action.h"

#include <QAction>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>

QAction *Action(ActionType_e type)
{
    // The actions belong to the application object and die with it; a new
    // application (as in tests) gets new ones.
    static QHash<int, QPointer<QAction>> actions;
    QPointer<QAction> &action = actions[type];
    if (!action) {
        action = new QAction(QCoreApplication::instance());
        action->setObjectName(QStringLiteral("Action%1").arg(int(type)));
        action->setEnabled(true);
    }
    return action;
}

QAction *Action(ActionType_e type, const QString &text)
{
    QAction *action = Action(type);
    action->setText(text);
    return action;
}
