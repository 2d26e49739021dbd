#include "shell/Work.h"

#include <QVariant>
#include <QLabel>
#include <QVBoxLayout>

Work::Work(QWidget *parent) : QssWidget(parent)
{
    setObjectName(QStringLiteral("workPanel"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("Finish"));
    label->setProperty("placeholder", QVariant(true));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    setFixedHeight(160);
}
