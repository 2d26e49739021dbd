// The writer window's tool bar. Built once per edition (client/CMakeLists.txt):
// the USB-disk edition offers no "Mass to single".
#include "compose/MailWriterToolBar.h"

#include "basewidgets/Action.h"
#include "basewidgets/TextUtil.h"
#include "services/ShellServices.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

constexpr int kGap = 20;

// Makes a button without a parent; the layout or initUi gives it one. The object name lets the
// style sheet address the button, and without focus a click leaves the cursor in the field being
// edited.
QPushButton *button(const char *name, const QString &text, bool checkable = false)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(checkable);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// The order matters: initUi creates the buttons and initConnections needs them to exist.
// initMembers has to stay before initUi, or it would clear the new pointers.
MailWriterToolBar::MailWriterToolBar(QWidget *parent) : QssWidget(parent)
{
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    initMembers();
    initUi();
    initTexts();
    initConnections();
}

QssWidget *MailWriterToolBar::createSeparator()
{
    auto *separator = new QssWidget;
    separator->setObjectName(QStringLiteral("Separator"));
    return separator;
}

void MailWriterToolBar::initMembers()
{
    m_saveToolbarBtn = nullptr;
    m_enclosureToolbarBtn = nullptr;
    m_addressorToolbarBtn = nullptr;
    m_addBCCToolbarBtn = nullptr;
    m_contactsToolbarBtn = nullptr;
    m_massToolbarBtn = nullptr;
}

void MailWriterToolBar::initUi()
{
    InitShellResources();
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/mailWriterToolbar.qss")));
    m_saveToolbarBtn = button("m_saveToolbarBtn", tr("Save As Draft"));
    m_enclosureToolbarBtn = button("m_enclosureToolbarBtn", tr("Add Attachment"));
    m_addressorToolbarBtn = button("m_addressorToolbarBtn", tr("Addresser"));
    m_addBCCToolbarBtn = button("m_addBCCToolbarBtn", tr("AddBCC"), true);
    m_contactsToolbarBtn = button("m_contactsToolbarBtn", tr("Contacts"));
    m_massToolbarBtn = button("m_massToolbarBtn", tr("Mass to single"), true);

    // Adding a button to the layout also makes it a child of this tool bar, which then deletes it.
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(kGap);
    layout->addWidget(m_saveToolbarBtn);
    layout->addSpacing(kGap);
    layout->addWidget(m_enclosureToolbarBtn);
    layout->addSpacing(kGap);
    layout->addWidget(createSeparator());
    layout->addSpacing(kGap);
    layout->addWidget(m_addressorToolbarBtn);
    layout->addSpacing(kGap);
    layout->addWidget(m_addBCCToolbarBtn);
    layout->addSpacing(kGap);
    layout->addWidget(m_contactsToolbarBtn);
    layout->addSpacing(kGap);
#ifdef ORVANA_UDISK_EDITION
    // Built and wired, never shown.
    m_massToolbarBtn->setParent(this);
    m_massToolbarBtn->hide();
#else
    layout->addWidget(createSeparator());
    layout->addSpacing(kGap);
    layout->addWidget(m_massToolbarBtn);
#endif
    // Takes up the spare width, so the buttons stay together at the left.
    layout->addStretch();
}

void MailWriterToolBar::initTexts() {}

void MailWriterToolBar::initConnections()
{
    connect(m_saveToolbarBtn, &QPushButton::clicked, this, &MailWriterToolBar::slotSaveToolbarBtnClicked);
    connect(m_enclosureToolbarBtn, &QPushButton::clicked, this, &MailWriterToolBar::slotEnclosureToolbarBtnClicked);
    connect(m_addressorToolbarBtn, &QPushButton::clicked, this, &MailWriterToolBar::slotAddressorToolbarBtnClicked);
    connect(m_contactsToolbarBtn, &QPushButton::clicked, this, &MailWriterToolBar::slotContactsToolbarBtnClicked);
    connect(m_addBCCToolbarBtn, &QPushButton::clicked, this,
            [this] { emit sigAddBCCToolbarBtnClicked(m_addBCCToolbarBtn->isChecked()); });
    // Runs for a real click, where the button has already changed its state, and for the shared
    // action, whose signal is passed on without toggling the button. That is why a true value
    // checks it here, and why its state, not the argument, is sent on. setChecked does not emit
    // clicked, so this does not call itself.
    connect(m_massToolbarBtn, &QPushButton::clicked, this, [this](bool checked) {
        if (checked)
            m_massToolbarBtn->setChecked(true);
        // The Bcc row is hidden in mass mode, so its button is disabled meanwhile.
        m_addBCCToolbarBtn->setEnabled(!m_massToolbarBtn->isChecked());
        emit sigMassToolbarBtnClicked(m_massToolbarBtn->isChecked());
    });
    // Every tool bar follows the shared action, so one trigger reaches every
    // open writer.
    connect(Action(ActionGroupSingleSend), &QAction::triggered, m_massToolbarBtn, &QPushButton::clicked);
}

void MailWriterToolBar::slotSaveToolbarBtnClicked()
{
    emit sigSaveToolbarBtnClicked();
}

void MailWriterToolBar::slotEnclosureToolbarBtnClicked()
{
    emit sigEnclosureToolbarBtnClicked();
}

void MailWriterToolBar::slotAddressorToolbarBtnClicked()
{
    emit sigAddressorToolbarBtnClicked();
}

void MailWriterToolBar::slotContactsToolbarBtnClicked()
{
    emit sigContactsToolbarBtnClicked();
}

// Only updates the button. setChecked emits no clicked signal, so the writer can report its Bcc
// state without getting the request back.
void MailWriterToolBar::slotSetBCCBtnState(bool isChecked)
{
    m_addBCCToolbarBtn->setChecked(isChecked);
}
