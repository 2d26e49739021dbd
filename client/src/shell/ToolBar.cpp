#include "shell/ToolBar.h"

#include <QVariant>
#include <QLabel>

ToolBar::ToolBar(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("toolBar"));
    const QStringList pages{tr("Start"), tr("Folder"), tr("View"), tr("Setting")};
    for (const QString &page : pages) {
        auto *label = new QLabel(page);
        label->setProperty("placeholder", QVariant(true));
        label->setAlignment(Qt::AlignCenter);
        addWidget(label);
    }
    setFixedHeight(64);
}

void ToolBar::setPage(int index)
{
    if (index >= 0 && index < count())
        setCurrentIndex(index);
}
