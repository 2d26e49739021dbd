#include "shell/WorkTitleBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

WorkTitleBar::WorkTitleBar(int mode, QWidget *parent) : QssWidget(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("workTitleBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->addWidget(new QLabel(tr("Task List")), 1);
    auto *expand = new QPushButton(QStringLiteral("^"));
    expand->setObjectName(QStringLiteral("expandBtn"));
    connect(expand, &QPushButton::clicked, this, &WorkTitleBar::sigExpandClicked);
    layout->addWidget(expand);
    setFixedHeight(28);
}
