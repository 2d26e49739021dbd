// The activity editor's tool bar.
#include "editor/NewActivitiesToolBar.h"

#include "util/CalendarStyle.h"
#include "util/TightLayout.h"

#include <QHBoxLayout>
#include <QPushButton>

// The save button is built without a parent and gets one when the row layout takes it in; the
// other two never enter the layout, so they are given the bar as parent here.
NewActivitiesToolBar::NewActivitiesToolBar(QWidget *parent)
    : QssWidget(parent)
    , m_saveToolbarBtn(new QPushButton(tr("SaveAndClose")))
    , m_delToolbarBtn(new QPushButton(tr("Delete"), this))
    , m_repeatBtn(new QPushButton(tr("repetition period"), this))
{
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    setStyleSheet(calendarStyleSheet("NewActivitiesToolBar"));
    m_saveToolbarBtn->setObjectName(QStringLiteral("m_saveToolbarBtn"));
    m_delToolbarBtn->setObjectName(QStringLiteral("m_delToolbarBtn"));
    m_repeatBtn->setObjectName(QStringLiteral("m_repeatBtn"));
    // A child that is not explicitly hidden appears together with its parent, so without these
    // calls both buttons would be drawn over the row.
    m_delToolbarBtn->hide();
    m_repeatBtn->hide();

    QHBoxLayout *layout = tightRow(this);
    layout->addSpacing(20);
    layout->addWidget(m_saveToolbarBtn);
    layout->addSpacing(20);
    // The stretch takes up the spare width and keeps the save button at the left.
    layout->addStretch();

    connect(m_saveToolbarBtn, &QPushButton::clicked, this, &NewActivitiesToolBar::sigSaveAndCloseBtnClicked);
    connect(m_delToolbarBtn, &QPushButton::clicked, this, &NewActivitiesToolBar::sigDeleteBtnClicked);
}

NewActivitiesToolBar::~NewActivitiesToolBar() = default;
