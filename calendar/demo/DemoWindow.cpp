// The demo host's window.
#include "DemoWindow.h"

#include "fennwick/CalendarPage.h"

#include "basewidgets/TitleBar.h"

#include <QVBoxLayout>

DemoWindow::DemoWindow(QWidget *parent)
    : StretchWidget(parent)
{
    setObjectName(QStringLiteral("DemoWindow"));
    // Built before the page, whose constructor takes the title bar by reference.
    m_titleBar = new TitleBar(this, TitleBar::Logo | TitleBar::StartTab | TitleBar::ViewTab | TitleBar::MinimizeButton
                                        | TitleBar::MaximizeButton | TitleBar::CloseButton);
    m_page = new CalendarPage(*m_titleBar, this);
    auto *layout = new QVBoxLayout(this);
    // Keeps one pixel of the window itself visible around its content.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    // The stretch of 1 gives the page all the height the title bar doesn't need.
    layout->addWidget(m_page, 1);
    resize(1100, 760);
}

DemoWindow::~DemoWindow() = default;
