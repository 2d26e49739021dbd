/*
 * Builds the bar that stands in for a window's own title bar: logo, titles, four tabs and the
 * minimize, maximize and close buttons. The constructor creates every part once, and
 * setTitleBarFlag then only shows or hides them, so flags can change at run time. The maximize
 * button and a double click both go through showMaximized and showNormal, which share m_maximized
 * and m_normalGeometry. Presses, moves and releases on the bar are handed to the WindowDrag object
 * and then to the base class.
 */
#include "basewidgets/TitleBar.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"
#include "WindowDrag.h"

#include <QButtonGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

TitleBar::TitleBar(QWidget *window, int flags, int margin)
    : QssWidget(window)
    , m_window(window)
    , m_drag(std::make_unique<WindowDrag>(window))
{
    setObjectName("TitleBar");
    setFixedHeight(36);

    m_logo = new QLabel(this);
    m_logo->setObjectName("logoLabel");
    m_logo->setPixmap(style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(20, 20));
    m_appTitle = new QLabel(GetAppTitle(), this);
    m_appTitle->setObjectName("appTitleLabel");
    m_leftTitle = new QLabel(this);
    m_leftTitle->setObjectName("leftTitle");
    m_middleTitle = new QLabel(this);
    m_middleTitle->setObjectName("middleTitle");
    m_middleTitle->setAlignment(Qt::AlignCenter);
    QFont bold = GetCommonFont();
    bold.setBold(true);
    m_leftTitle->setFont(bold);
    m_middleTitle->setFont(bold);

    // The group must exist before the first makeTab call, which adds to it. Being exclusive, it
    // unchecks the old tab when another is checked.
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    QPushButton *start = makeTab("startTab", tr("Start"), StartTab);
    QPushButton *folder = makeTab("folderTab", tr("Folder"), FolderTab);
    QPushButton *view = makeTab("viewTab", tr("View"), ViewTab);
    QPushButton *setting = makeTab("settingTab", tr("Setting"), SettingTab);
    // setChecked does not emit clicked, so the initial tab raises no sigStartClicked.
    start->setChecked(true);
    connect(start, &QPushButton::clicked, this, &TitleBar::sigStartClicked);
    connect(folder, &QPushButton::clicked, this, &TitleBar::sigFolderClicked);
    connect(view, &QPushButton::clicked, this, &TitleBar::sigViewClicked);
    connect(setting, &QPushButton::clicked, this, &TitleBar::sigSettingClicked);

    m_minButton = makeButton("minBtn", tr("Minimize"));
    m_minButton->setText(QStringLiteral("–"));
    m_maxButton = makeButton("maxBtn", tr("Maximize"));
    m_maxButton->setText(QStringLiteral("□"));
    m_closeButton = makeButton("closeBtn", tr("Close"));
    m_closeButton->setText(QStringLiteral("×"));
    connect(m_minButton, &QPushButton::clicked, this, [this] { m_window->showMinimized(); });
    connect(m_maxButton, &QPushButton::clicked, this, [this] {
        if (isMaximized())
            showNormal();
        else
            showMaximized();
    });
    // Going through close() lets the window's closeEvent still refuse.
    connect(m_closeButton, &QPushButton::clicked, m_window, &QWidget::close);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(margin, 0, margin, 0);
    layout->setSpacing(6);
    layout->addWidget(m_logo);
    layout->addWidget(m_appTitle);
    layout->addWidget(m_leftTitle);
    // Tabs come from the group, so one made with makeTab is laid out without a line here. To
    // follow the flags, its id must also join the loop in setTitleBarFlag.
    for (QAbstractButton *tab : m_tabs->buttons())
        layout->addWidget(tab);
    layout->addStretch(1);
    layout->addWidget(m_middleTitle);
    layout->addStretch(1);
    layout->addWidget(m_minButton);
    layout->addWidget(m_maxButton);
    layout->addWidget(m_closeButton);

    // The selectors match class and object names, so renaming closeBtn would lose its red hover.
    // That rule wins over the general hover rule because an id selector is more specific.
    setStyleSheet(QStringLiteral(
        "TitleBar { background: #2e94d1; }"
        "QLabel { color: white; }"
        "QPushButton { color: white; background: transparent; border: none; padding: 0 8px; }"
        "QPushButton:hover { background: #4aa6dd; }"
        "QPushButton:checked { background: #1f7ab2; }"
        "QPushButton#closeBtn:hover { background: #e04343; }"));
    // Comes last because it touches all the widgets and tabs made above.
    setTitleBarFlag(flags);
}

// Defined here, where WindowDrag is a complete type, as the unique_ptr needs to delete it.
TitleBar::~TitleBar() = default;

QPushButton *TitleBar::makeButton(const char *name, const QString &tip)
{
    auto *button = new QPushButton(this);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(30, 26);
    return button;
}

// The id is both the tab's key in m_tabs and the bit that setTitleBarFlag tests, so each tab needs
// a bit of its own.
QPushButton *TitleBar::makeTab(const char *name, const QString &text, int id)
{
    auto *tab = new QPushButton(text, this);
    tab->setObjectName(name);
    tab->setCheckable(true);
    tab->setFocusPolicy(Qt::NoFocus);
    tab->setFixedHeight(30);
    m_tabs->addButton(tab, id);
    return tab;
}

void TitleBar::setTitleBarFlag(int flags)
{
    m_flags = flags;
    m_logo->setVisible(flags & Logo);
    m_appTitle->setVisible(flags & Logo);
    m_leftTitle->setVisible(flags & LeftTitle);
    m_middleTitle->setVisible(flags & MiddleTitle);
    m_minButton->setVisible(flags & MinimizeButton);
    // A popup never shows the maximize button, whatever the flags say. m_flags keeps the bit, so
    // the button returns when popup mode ends.
    m_maxButton->setVisible((flags & MaximizeButton) && !m_popup);
    m_closeButton->setVisible(flags & CloseButton);
    for (int id : {int(StartTab), int(FolderTab), int(ViewTab), int(SettingTab)})
        m_tabs->button(id)->setVisible(flags & id);
}

void TitleBar::setLeftTitle(const QString &title)
{
    m_leftTitle->setText(title);
}

void TitleBar::setMiddleTitle(const QString &title)
{
    m_middleTitle->setText(title);
}

void TitleBar::setPopuParam(bool popup)
{
    m_popup = popup;
    setTitleBarFlag(m_flags);
}

// Does nothing for a popup. The geometry is saved only when not yet maximized; otherwise a second
// call would replace the normal rectangle with the maximized one.
void TitleBar::showMaximized()
{
    if (m_popup)
        return;
    if (!isMaximized())
        m_normalGeometry = m_window->geometry();
    m_maximized = true;
    m_window->showMaximized();
    m_maxButton->setText(QStringLiteral("❐"));
    m_maxButton->setToolTip(tr("Restore"));
}

void TitleBar::showNormal()
{
    m_maximized = false;
    m_window->showNormal();
    // Invalid until showMaximized has saved a rectangle; until then the size is left to Qt.
    if (m_normalGeometry.isValid())
        m_window->setGeometry(m_normalGeometry);
    m_maxButton->setText(QStringLiteral("□"));
    m_maxButton->setToolTip(tr("Maximize"));
}

void TitleBar::mousePressEvent(QMouseEvent *event)
{
    m_drag->press(event, !isMaximized());
    QssWidget::mousePressEvent(event);
}

void TitleBar::mouseMoveEvent(QMouseEvent *event)
{
    m_drag->move(event);
    QssWidget::mouseMoveEvent(event);
}

void TitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag->release();
    QssWidget::mouseReleaseEvent(event);
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The same conditions that make the maximize button visible, so a double click cannot maximize
    // a window that offers no such button.
    if (event->button() == Qt::LeftButton && !m_popup && (m_flags & MaximizeButton)) {
        if (isMaximized())
            showNormal();
        else
            showMaximized();
    }
    QssWidget::mouseDoubleClickEvent(event);
}
