/*
 * Builds a simpler title bar with an optional logo, one title and minimize and close buttons. The
 * buttons act directly on the window passed in, while presses, moves and releases on the bar go to
 * WindowDrag first and then to the base class. It has no maximize handling.
 */
#include "basewidgets/UdishTitleBar.h"
#include "basewidgets/WidgetUtil.h"
#include "WindowDrag.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

UdishTitleBar::UdishTitleBar(QWidget *window, const QString &title, bool logo)
    : QssWidget(window)
    , m_window(window)
    , m_drag(std::make_unique<WindowDrag>(window))
{
    setObjectName("UdishTitleBar");
    setFixedHeight(32);

    auto *picture = new QLabel(this);
    picture->setObjectName("logoLabel");
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(18, 18));
    // The label is created even without a logo, so the layout code stays the same; a hidden widget
    // takes no room in it.
    picture->setVisible(logo);
    m_title = new QLabel(title, this);
    m_title->setObjectName("titleLabel");
    QFont bold = GetCommonFont();
    bold.setBold(true);
    m_title->setFont(bold);

    m_minButton = new QPushButton(QStringLiteral("–"), this);
    m_minButton->setObjectName("minBtn");
    m_closeButton = new QPushButton(QStringLiteral("×"), this);
    m_closeButton->setObjectName("closeBtn");
    // Without focus, a click on either button leaves the keyboard focus where it was in the
    // window.
    for (QPushButton *b : {m_minButton, m_closeButton}) {
        b->setFixedSize(30, 26);
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_minButton, &QPushButton::clicked, this, [this] { m_window->showMinimized(); });
    connect(m_closeButton, &QPushButton::clicked, m_window, &QWidget::close);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 6, 0);
    layout->setSpacing(6);
    layout->addWidget(picture);
    layout->addWidget(m_title);
    // The stretch takes the spare width and keeps the buttons at the right edge.
    layout->addStretch(1);
    layout->addWidget(m_minButton);
    layout->addWidget(m_closeButton);

    setStyleSheet(QStringLiteral(
        "UdishTitleBar { background: #2e94d1; }"
        "QLabel { color: white; }"
        "QPushButton { color: white; background: transparent; border: none; }"
        "QPushButton:hover { background: #4aa6dd; }"
        "QPushButton#closeBtn:hover { background: #e04343; }"));
}

// Defined here because deleting m_drag needs the complete WindowDrag type.
UdishTitleBar::~UdishTitleBar() = default;

void UdishTitleBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

// Despite the name, this shows or hides the buttons rather than greying them out.
void UdishTitleBar::setBtnEnable(bool minimize, bool close)
{
    m_minButton->setVisible(minimize);
    m_closeButton->setVisible(close);
}

void UdishTitleBar::mousePressEvent(QMouseEvent *event)
{
    m_drag->press(event);
    QssWidget::mousePressEvent(event);
}

void UdishTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    m_drag->move(event);
    QssWidget::mouseMoveEvent(event);
}

void UdishTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag->release();
    QssWidget::mouseReleaseEvent(event);
}
