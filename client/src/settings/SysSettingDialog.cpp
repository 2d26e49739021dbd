// The system settings window: its page, loading and storing the settings
// items, the signature of each account, the lock and the tab bar.

#include "settings/SysSettingDialog.h"

#include "settings/LockoutPwdDialog.h"
#include "settings/RichTextEdit.h"
#include "services/ShellServices.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CConfigMgr.h"
#include "kelvane/IMailList.h"

#include "basewidgets/ComboBox.h"
#include "basewidgets/CustomColor.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/QssWidget.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"

#include "base/CTrans.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>

#include <vector>

namespace {

// Presents the stored settings as one scrolled page and writes them back on OK or Apply. This
// pointer holds the one open window: instance() creates it when needed and reloads its controls on
// each call, and closeEvent() clears it and schedules the deletion. Numbered settings items travel
// between the configuration and the controls through slotGetSettings() and slotSaveSettings(),
// while signatures are read by account id. The accounts must be filled in before the settings are
// read, because the signature shown depends on the account selected.
QPointer<SysSettingDialog> dialog;
// Counts the calls of closeInstance(), including those made while no window is open.
int closeCount = 0;

// The family used when item 5 is empty and after a restore of the defaults.
const char kSettingsFamily[] = "Microsoft YaHei";
// The tag slotSelectColor() puts on the shared palette; the palette handler in the constructor
// accepts a colour only under the same tag.
constexpr int kPaletteType = 2;
// %1 takes the colour name. Clipping the background to the content leaves the padding unpainted,
// so the colour shows as a smaller block inside the button.
const char kSwatchStyle[] = "padding-left:8px;padding-right:8px;padding-top:4px;padding-bottom:4px;"
                            "background-color:%1;background-clip:content;";
// The page's top margin, above each section heading scrolled to the top, and
// how near the top a heading must come for its tab to be the current one.
constexpr int kPageTop = 20;
constexpr int kSectionReach = 30;

CConfigMgr *configManager()
{
    return CConfigMgr::instance();
}

// The number is cast straight to SET_ITEM, so loading and saving must use the same number for the
// same control.
QString item(int number)
{
    return configManager()->get(static_cast<CConfigMgr::SET_ITEM>(number));
}

void setItem(int number, const QString &value)
{
    configManager()->set(static_cast<CConfigMgr::SET_ITEM>(number), value);
}

// The stored form of a check box; isYes() reads both words back.
QString yesNo(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// An empty item gives the default; "false" and "0" (any case) are no.
bool isYes(int number, bool byDefault)
{
    const QString text = item(number);
    if (text.isEmpty())
        return byDefault;
    // Whatever is neither "false" nor "0" counts as yes, so "FALSE" is no while "no" is yes.
    return text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 && text != QLatin1String("0");
}

// Created without a parent; it gets one when its row joins the layout of the page.
QLabel *label(const QString &text, const char *name)
{
    auto *l = new QLabel(text);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Returns the widget with its own type, so that a control can be created, named and assigned in
// one expression. The names are what style sheets and findChild() select by.
template <class T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// One row of the page: widgets, and ints for fixed spaces.
struct Item {
    // Neither constructor is explicit, which lets a braced list mix widgets and numbers: {50,
    // button, 6} is a space of 50, the button and a space of 6.
    Item(QWidget *w) : widget(w) {}
    Item(int s) : space(s) {}
    QWidget *widget = nullptr;
    int space = 0;
};

QHBoxLayout *pageRow(std::initializer_list<Item> items, bool stretch = true)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    for (const Item &i : items) {
        if (i.widget)
            row->addWidget(i.widget);
        else
            row->addSpacing(i.space);
    }
    // The stretch takes the spare width, keeping the widgets together at the left. Rows that pass
    // false leave that width to their widgets.
    if (stretch)
        row->addStretch(1);
    return row;
}

} // namespace

// Draws the label of a west tab upright instead of along the tab. The alignment flags and the
// enabled state are ignored, and the text is neither centred nor shortened: its position is fixed
// for the tab size set in buildFrame().
void CustomTabStyle::drawItemText(QPainter *painter, const QRect &rect, int, const QPalette &palette, bool,
                                  const QString &text, QPalette::ColorRole textRole) const
{
    if (text.isEmpty())
        return;
    // The pen is replaced only when a colour role is given, and is put back afterwards under the
    // same condition.
    QPen saved;
    const bool pen = textRole != QPalette::NoRole;
    if (pen) {
        saved = painter->pen();
        painter->setPen(QPen(palette.brush(textRole), saved.widthF(), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    }
    // The west tab turned the painter by -90 degrees and restores it itself.
    painter->rotate(90);
    // The point is the left end of the baseline. For a rect at 0,0 it is 55 to the right and 14
    // above the origin, which the turned painter has at the tab's bottom left corner; in a tab 40
    // high the baseline is thus 26 below its top.
    painter->drawText(QPoint(rect.x() + 55, rect.y() - 14), text);
    if (pen)
        painter->setPen(saved);
}

SysSettingDialog *SysSettingDialog::instance()
{
    if (!dialog)
        dialog = new SysSettingDialog;
    // Accounts come first: slotGetSettings() looks up the signature by the account selected here.
    // Both run for a window that is already open too, so its controls go back to the stored
    // values.
    dialog->fillAccounts();
    dialog->slotGetSettings();
    return dialog;
}

void SysSettingDialog::closeInstance()
{
    // Counted before the check, so a call without a window counts as well. With one, close() leads
    // to closeEvent(), which clears the pointer.
    ++closeCount;
    if (dialog)
        dialog->close();
}

int SysSettingDialog::closeInstanceCalls()
{
    return closeCount;
}

SysSettingDialog::SysSettingDialog()
    : Dialog(tr("System Settings"), QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Apply, QMessageBox::Ok)
{
    InitShellResources();
    // The stored family stays "Microsoft YaHei"; it is shown in the interface font.
    QFont::insertSubstitution(QLatin1String(kSettingsFamily), GetCommonFont().family());
    buildPage();
    // After the page: the tab bar's own style is then wrapped by the sheet.
    setStyleSheet(styleSheet() + ReadAllText(QStringLiteral(":/rs/syssettingdlg.qss")));
    setFixedSize(800, 580);
    wireButtons();
    // The palette is shared with the signature editor: only type 2 is the swatch's.
    connect(CustomColor::getInstance(), &CustomColor::sigSelectColor, this, [this](int type) {
        // Colours picked for the signature editor arrive through the same signal and must not
        // change the swatch.
        if (type != kPaletteType)
            return;
        const QColor color = CustomColor::getInstance()->getColor();
        if (color.isValid())
            setColor(color.name());
    });
}

// The page in four steps: the frame (tab bar beside a scrolled page), the
// controls, their rows on the page, and what they do.
void SysSettingDialog::buildPage()
{
    QWidget *page = buildFrame();
    createControls();
    layOutRows(page);
    // Connected last, so that no slot can run before the controls it uses exist.
    connectPage();
}

QWidget *SysSettingDialog::buildFrame()
{
    m_tabBar = named(new QTabBar(contentWidget()), "m_tabBar");
    m_tabBar->setShape(QTabBar::RoundedWest);
    m_tabBar->setExpanding(false);
    // The dialog owns the style: the tab bar goes with the page before it.
    auto *tabStyle = new CustomTabStyle;
    tabStyle->setParent(this);
    m_tabBar->setStyle(tabStyle);
    for (const QString &tab : {tr("Convention"), tr("Write"), tr("Signature"), tr("Advanced")})
        m_tabBar->addTab(tab);
    // The offsets in CustomTabStyle::drawItemText() are fitted to this 140 by 40 tab; change them
    // together.
    m_tabBar->setStyleSheet(QStringLiteral(
        "QTabBar::tab { width: 140px; height: 40px; background: #f2f3f7; border: none; color: #333333; }"
        "QTabBar::tab:selected { background: #ffffff; color: #2e94d1; }"));
    m_scrollArea = named(new QScrollArea, "m_scrollArea");
    // The scroll area sizes the page itself but respects its minimum size, which is why
    // scrollToSection() raises the minimum height.
    m_scrollArea->setWidgetResizable(true);
    // With tracking the value changes during a drag, so the current tab follows;
    // setSliderPosition() in scrollToSection() relies on it too.
    m_scrollArea->verticalScrollBar()->setTracking(true);
    auto *page = named(new QssWidget, "scrollWidget");
    QPalette white = page->palette();
    white.setColor(QPalette::Window, Qt::white);
    page->setPalette(white);
    page->setAutoFillBackground(true);

    auto *body = new QHBoxLayout(contentWidget());
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_tabBar, 0, Qt::AlignTop);
    body->addWidget(m_scrollArea, 1);
    return page;
}

void SysSettingDialog::createControls()
{
    m_minimzieToTray = named(new QRadioButton, "m_minimzieToTray");
    m_exitProgram = named(new QRadioButton, "m_exitProgram");
    // The four radio buttons end up under one parent, where Qt would treat them as a single
    // exclusive set. A group for each pair lets one choice stand in each.
    auto *closeGroup = new QButtonGroup(this);
    closeGroup->addButton(m_minimzieToTray, 0);
    closeGroup->addButton(m_exitProgram, 1);
    m_isPopupRemind = named(new QCheckBox, "m_isPopupRemind");
    m_isPlaySound = named(new QCheckBox, "m_isPlaySound");
    // Loaded and saved, but not on the page.
    m_isSetDefaultClient = named(new QCheckBox(this), "m_isSetDefaultClient");
    m_isPowerBoot = named(new QCheckBox(this), "m_isPowerBoot");
    m_isSetDefaultClient->hide();
    m_isPowerBoot->hide();

    m_fontComboBox = named(new QFontComboBox, "m_fontComboBox");
    m_fontComboBox->setEditable(false);
    m_fontSizeComboBox = named(new ComboBox, "m_fontSizeComboBox");
    // Stored sizes are looked up as text, so the entries are plain numbers such as "12".
    for (int size : QFontDatabase::standardSizes())
        m_fontSizeComboBox->addItem(QString::number(size));
    m_colorBtn = named(new QPushButton, "m_colorBtn");
    m_selectColorBtn = named(new QPushButton, "m_selectColorBtn");
    m_restoreDefaultBtn = named(new QPushButton(tr("Restore Defaults")), "m_restoreDefaultBtn");
    // Keeps Enter from pressing these buttons in place of the dialog's default one.
    for (QPushButton *b : {m_colorBtn, m_selectColorBtn, m_restoreDefaultBtn})
        b->setAutoDefault(false);
    setColor(QStringLiteral("#000000"));
    m_isAutoRefer = named(new QCheckBox, "m_isAutoRefer");
    m_chineseRbtn = named(new QRadioButton, "m_chineseRbtn");
    m_englishRbtn = named(new QRadioButton, "m_englishRbtn");
    auto *prefixGroup = new QButtonGroup(this);
    prefixGroup->addButton(m_chineseRbtn, 0);
    prefixGroup->addButton(m_englishRbtn, 1);
    m_isAtuoSaveDraft = named(new QCheckBox, "m_isAtuoSaveDraft");
    m_spacingEdit = named(new QLineEdit, "m_spacingEdit");
    // Allows 1 to 99 without a leading zero: "5" and "45" pass, "0", "05" and "100" do not. The
    // field can still be emptied, and slotSaveSettings() then keeps the stored interval.
    m_spacingEdit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[1-9]{1}[0-9]{0,1}")), m_spacingEdit));
    m_spacingEdit->setFixedWidth(40);

    m_accountComboBox = named(new ComboBox, "m_accountComboBox");
    m_signRichTextEdit = named(new RichTextEdit, "m_signRichTextEdit");
    m_signRichTextEdit->hideExtendedTools();
    m_signRichTextEdit->setFixedSize(520, 300);
    m_isUseSign = named(new QCheckBox, "m_isUseSign");
    m_isSetLockPwd = named(new QCheckBox, "m_isSetLockPwd");
    m_changeLockPwdBtn = named(new QPushButton(tr("Change Lock Pwd")), "m_changeLockPwdBtn");
    m_changeLockPwdBtn->setAutoDefault(false);
}

void SysSettingDialog::layOutRows(QWidget *page)
{
    auto *rows = new QVBoxLayout(page);
    rows->setSpacing(0);
    rows->setContentsMargins(20, 20, 0, 0);
    // Adds a row and the space below it. Adding it to the page's layout also makes the page the
    // parent of the row's widgets.
    auto add = [rows](QHBoxLayout *row, int after) {
        rows->addLayout(row);
        rows->addSpacing(after);
    };
    m_sectionLabels[0] = label(tr("Convention:"), "m_commonLabel");
    m_sectionLabels[1] = label(tr("Write:"), "m_letterWriteLabel");
    m_sectionLabels[2] = label(tr("Signature:"), "m_signLabel");
    m_sectionLabels[3] = label(tr("Advanced:"), "m_advancedLabel");
    add(pageRow({m_sectionLabels[0], 20, label(tr("Program Settings:"), "m_programSettingsLabel")}, false), 18);
    add(pageRow({50, label(tr("Close the main window:"), "m_closeMainWidowLabel")}), 18);
    QLabel *toTrayLabel = label(tr("MinimzieToTray:"), "m_minimzieToTrayLabel");
    add(pageRow({70, m_minimzieToTray, toTrayLabel, 40, m_exitProgram, label(tr("exit program:"), "m_exitProgramLabel")}),
        18);
    if (!ShellServices::instance()->systemTrayAvailable()) {
        // Nothing to hide the window to: closing it quits, and the page says so.
        m_minimzieToTray->setEnabled(false);
        toTrayLabel->setEnabled(false);
        add(pageRow({70, label(tr("This desktop shows no system tray: closing the main window quits the program."),
                               "m_noTrayLabel")}),
            18);
    }
    add(pageRow({50, label(tr("Reroru Email Notifier:"), "m_newEmailRemindLabel")}), 18);
    add(pageRow({70, m_isPopupRemind, label(tr("Popup window to remind"), "m_popupRemindLabel")}), 18);
    add(pageRow({70, m_isPlaySound, label(tr("Play Sound"), "m_playSoundLabel")}), 40);
    add(pageRow({m_sectionLabels[1], 15, label(tr("Writing style:"), "m_letterWriteStyleLabel")}),
        12);
    add(pageRow({70, label(tr("Font:"), "m_fontLabel"), 6, m_fontComboBox, 10, m_fontSizeComboBox, 10, m_colorBtn,
                 m_selectColorBtn, 10, m_restoreDefaultBtn}),
        12);
    add(pageRow({50, label(tr("Reply/forward:"), "m_replyOrFwLabel")}), 18);
    add(pageRow({70, m_isAutoRefer, label(tr("Automatic reply reference the original message"), "m_AutoReferLabel")}),
        18);
    add(pageRow({50, label(tr("Reply/forward prefix:"), "m_prefixLabel")}), 18);
    add(pageRow({70, m_chineseRbtn, label(tr("Reply/forward:"), "m_chinesePrefixLabel"), 40, m_englishRbtn,
                 label(tr("Re:/Fw:"), "m_englishPreifxLabel")}),
        12);
    add(pageRow({50, label(tr("Save:"), "m_saveLabel")}), 20);
    add(pageRow({70, m_isAtuoSaveDraft, label(tr("Every"), "m_saveDraftFirstLabel"), 6, m_spacingEdit, 6,
                 label(tr("minutes automatically save draft"), "m_saveDraftSecondLabel")}),
        10);
    add(pageRow({m_sectionLabels[2], 14, m_accountComboBox}), 16);
    add(pageRow({50, m_signRichTextEdit, 20}, false), 30);
    add(pageRow({50, m_isUseSign, label(tr("To enable the signature"), "m_useSignLabel")}), 30);
    add(pageRow({m_sectionLabels[3], 15, m_isSetLockPwd,
                 label(tr("Start the password lock to lock in the client"), "m_isEnableLockPwdLabel"), 80,
                 m_changeLockPwdBtn}),
        470);
    rows->addStretch(1);
    // The page is handed over once its layout is complete, as QScrollArea expects, and belongs to
    // the scroll area from here on.
    m_scrollArea->setWidget(page);
}

void SysSettingDialog::connectPage()
{
    // The click signal is used, not the change of the current tab: onScrolled() changes the
    // current tab itself, and that must not scroll the page again.
    connect(m_tabBar, &QTabBar::tabBarClicked, this, &SysSettingDialog::scrollToSection);
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &SysSettingDialog::onScrolled);
    connect(m_accountComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SysSettingDialog::slotGetSignContent);
    // clicked is sent for the user's action but not for setChecked(), so loading the settings does
    // not run this slot. The same holds for the lock box below, which would otherwise open its
    // password dialog on loading.
    connect(m_isUseSign, &QCheckBox::clicked, this, &SysSettingDialog::onUseSignClicked);
    connect(m_colorBtn, &QPushButton::clicked, this, &SysSettingDialog::slotSelectColor);
    connect(m_selectColorBtn, &QPushButton::clicked, this, &SysSettingDialog::slotSelectColor);
    // Changes the controls alone; the stored font, size and colour follow when the settings are
    // saved.
    connect(m_restoreDefaultBtn, &QPushButton::clicked, this, [this] {
        m_fontComboBox->setCurrentFont(QFont(QLatin1String(kSettingsFamily)));
        m_fontSizeComboBox->setCurrentIndex(m_fontSizeComboBox->findText(QStringLiteral("12")));
        setColor(QStringLiteral("#000000"));
    });
    connect(m_isSetLockPwd, &QCheckBox::clicked, this, &SysSettingDialog::onLockClicked);
    connect(m_changeLockPwdBtn, &QPushButton::clicked, this, [] {
        LockoutPwdDialog change(LockoutPwdDialog::ChangePassword);
        change.exec();
    });
}

// Finds the buttons by object name and replaces what their clicks do. Each disconnect drops every
// receiver of the click, so connections made before this call are lost.
void SysSettingDialog::wireButtons()
{
    if (QPushButton *cancel = findChild<QPushButton *>(QStringLiteral("cancelBtn"))) {
        disconnect(cancel, &QPushButton::clicked, nullptr, nullptr);
        connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    }
    if (QPushButton *ok = findChild<QPushButton *>(QStringLiteral("okBtn"))) {
        disconnect(ok, &QPushButton::clicked, nullptr, nullptr);
        connect(ok, &QPushButton::clicked, this, [this] {
            slotSaveSettings();
            accept();
            // The close event is what releases the shared window, so the next instance() builds a
            // new one.
            close();
        });
    }
    if (QPushButton *apply = findChild<QPushButton *>(QStringLiteral("applyBtn"))) {
        disconnect(apply, &QPushButton::clicked, nullptr, nullptr);
        connect(apply, &QPushButton::clicked, this, &SysSettingDialog::slotSaveSettings);
    }
}

// Gives the scroll value that puts a section's heading kPageTop below the upper edge: a heading at
// y 400 gives 380. The first section is 0, which keeps the page's beginning in view.
int SysSettingDialog::sectionTop(int section) const
{
    if (section <= 0)
        return 0;
    QWidget *page = m_scrollArea->widget();
    // Applies pending layout changes first; otherwise the heading's position could be out of date.
    page->layout()->activate();
    return std::max(0, m_sectionLabels[section]->mapTo(page, QPoint(0, 0)).y() - kPageTop);
}

void SysSettingDialog::scrollToSection(int section)
{
    // QTabBar reports -1 for a click beside the tabs.
    if (section < 0 || section >= 4)
        return;
    const int top = sectionTop(section);
    // The page runs on below the last section far enough for its heading to
    // reach the top, however tall the rows above came out.
    QWidget *page = m_scrollArea->widget();
    // The largest scroll value is the page height less the viewport height. For a top of 900 and a
    // viewport of 500 the page must be 1400 high, or the scroll bar would stop short.
    const int needed = top + m_scrollArea->viewport()->height();
    if (page->height() < needed) {
        // The minimum keeps the scroll area from shrinking the page again, and the resize extends
        // the scroll range before the position is set below.
        page->setMinimumHeight(needed);
        page->resize(page->width(), needed);
    }
    m_scrollArea->verticalScrollBar()->setSliderPosition(top);
}

void SysSettingDialog::onScrolled(int value)
{
    if (value <= 0)
        return;
    int tab = 0;
    // The tops rise from section to section, so the last match is the one being read. With a top
    // of 380, section 1 becomes current from 350 on.
    for (int i = 1; i < 4; ++i)
        if (value >= sectionTop(i) - kSectionReach)
            tab = i;
    m_tabBar->setCurrentIndex(tab);
}

// The dynamic property is the record of the chosen colour; the style sheet merely shows it.
// setColor() sets both, so change the colour through it.
QString SysSettingDialog::colorName() const
{
    return m_colorBtn->property("color").toString();
}

void SysSettingDialog::setColor(const QString &name)
{
    m_colorBtn->setProperty("color", name);
    m_colorBtn->setStyleSheet(QString::fromLatin1(kSwatchStyle).arg(name));
}

void SysSettingDialog::fillAccounts()
{
    // Clearing and filling the box would otherwise run slotGetSignContent() for passing
    // selections. It is called once at the end instead.
    const QSignalBlocker quiet(m_accountComboBox);
    m_accountComboBox->clear();
    std::vector<MailAccount> accounts;
    AccountMgr::Instance()->GetAllBySeq(accounts);
    // The account id goes along as item data; storedSign() and slotSaveSettings() read it from
    // there.
    for (const MailAccount &account : accounts)
        m_accountComboBox->addItem(CTrans::StdString2QString(account.sAccount), account.iID);
    if (accounts.empty())
        return;
    const int shown = IMailList::instance() ? IMailList::instance()->currentMailAccountID() : 0;
    // Selects the account shown in the mail list, or the first one. With ids 3, 7 and 9, a current
    // id of 7 gives index 1; 0 gives index 0, and so does 12, for which findData() returns -1.
    const int index = shown > 0 ? m_accountComboBox->findData(shown) : 0;
    m_accountComboBox->setCurrentIndex(index < 0 ? 0 : index);
    slotGetSignContent();
}

QString SysSettingDialog::storedSign() const
{
    // Without a selected account the data is invalid and the id reads as 0.
    const int id = m_accountComboBox->currentData().toInt();
    return configManager()->getUserSign(id, CConfigMgr::SET_NEW_MAIL_SIGN_CONTENT);
}

// Shows the selected account's signature, or its name when none is stored. The editor holds one
// account's text at a time, so a switch replaces what was typed and not yet saved.
void SysSettingDialog::slotGetSignContent()
{
    const QString sign = storedSign();
    if (!m_isUseSign->isChecked()) {
        m_signRichTextEdit->clear();
    } else if (sign.isEmpty()) {
        m_signRichTextEdit->setPlainText(m_accountComboBox->currentText());
    } else {
        // insertHtml() adds at the cursor, so the previous text has to go first.
        m_signRichTextEdit->clear();
        m_signRichTextEdit->insertHtml(sign);
    }
}

void SysSettingDialog::onUseSignClicked(bool on)
{
    // Only the editor changes here. Unticking empties it, and since an empty editor is not saved
    // over the stored signature, ticking the box again brings that signature back.
    m_signRichTextEdit->clear();
    if (!on)
        return;
    const QString sign = storedSign();
    if (sign.isEmpty())
        m_signRichTextEdit->setPlainText(m_accountComboBox->currentText());
    else
        m_signRichTextEdit->insertHtml(sign);
}

// Loads each item into its control, with a default for an empty one. The numbers must match those
// in slotSaveSettings().
void SysSettingDialog::slotGetSettings()
{
    m_isSetDefaultClient->setChecked(isYes(0, true));
    m_isPowerBoot->setChecked(isYes(1, false));
    (isYes(2, false) || !m_minimzieToTray->isEnabled() ? m_exitProgram : m_minimzieToTray)->setChecked(true);
    m_isPopupRemind->setChecked(isYes(3, true));
    m_isPlaySound->setChecked(isYes(4, true));
    const QString family = item(5);
    m_fontComboBox->setCurrentFont(QFont(family.isEmpty() ? QLatin1String(kSettingsFamily) : family));
    const QString size = item(6);
    // A stored size missing from the list gives -1 and leaves the box without a selection.
    m_fontSizeComboBox->setCurrentIndex(m_fontSizeComboBox->findText(size.isEmpty() ? QStringLiteral("12") : size));
    const QString colour = item(7);
    setColor(colour.isEmpty() ? QStringLiteral("#000000") : colour);
    m_isAutoRefer->setChecked(isYes(8, true));
    (item(9) == QLatin1String("Chinese") ? m_chineseRbtn : m_englishRbtn)->setChecked(true);
    m_isAtuoSaveDraft->setChecked(isYes(10, true));
    const QString minutes = item(11);
    m_spacingEdit->setText(minutes.isEmpty() ? QStringLiteral("5") : minutes);
    m_isUseSign->setChecked(isYes(20, true));

    const QString sign = storedSign();
    // A signature of nothing but white space counts as none, and the account name in the default
    // style takes its place if signatures are enabled.
    if (!sign.trimmed().isEmpty()) {
        m_signRichTextEdit->clear();
        m_signRichTextEdit->insertHtml(sign);
    } else if (isYes(20, true)) {
        m_signRichTextEdit->clear();
        m_signRichTextEdit->insertHtml(
            QStringLiteral("<p><span  style=\"color:#000000; font-size:12pt;font-family:Microsoft YaHei;\">%1</span></p>")
                .arg(m_accountComboBox->currentText()));
    }

    // The lock has no settings item of its own here: a non-empty password means locked, which is
    // why slotSaveSettings() does not write it.
    const bool locked = !ShellServices::instance()->lockPassword().isEmpty();
    m_isSetLockPwd->setChecked(locked);
    m_changeLockPwdBtn->setEnabled(locked);
}

// Writes the controls back under the numbers slotGetSettings() reads. Of the signatures, only that
// of the account selected now is stored.
void SysSettingDialog::slotSaveSettings()
{
    setItem(0, yesNo(m_isSetDefaultClient->isChecked()));
    setItem(1, yesNo(m_isPowerBoot->isChecked()));
    setItem(2, yesNo(m_exitProgram->isChecked()));
    setItem(3, yesNo(m_isPopupRemind->isChecked()));
    setItem(4, yesNo(m_isPlaySound->isChecked()));
    setItem(5, m_fontComboBox->currentFont().family());
    setItem(6, m_fontSizeComboBox->currentText());
    setItem(7, colorName());
    setItem(8, yesNo(m_isAutoRefer->isChecked()));
    // With neither button checked the stored prefix stays as it is.
    if (m_chineseRbtn->isChecked())
        setItem(9, QStringLiteral("Chinese"));
    else if (m_englishRbtn->isChecked())
        setItem(9, QStringLiteral("English"));
    setItem(10, yesNo(m_isAtuoSaveDraft->isChecked()));
    if (!m_spacingEdit->text().isEmpty())
        setItem(11, m_spacingEdit->text());

    if (!m_signRichTextEdit->toHtml().isEmpty()) {
        // 0 stands for no selected account, and nothing is stored for it.
        const int id = m_accountComboBox->currentData().toInt();
        const QString account = m_accountComboBox->currentText();
        // An emptied editor leaves the stored signature as it was.
        if (id != 0 && !account.isEmpty() && !m_signRichTextEdit->toPlainText().isEmpty()) {
            configManager()->modifySign(account, m_signRichTextEdit->toHtml());
            configManager()->setUserSign(id, account, CConfigMgr::SET_NEW_MAIL_SIGN);
        }
    }
    // Stored whether or not a signature was written above, so unticking the box takes effect with
    // an empty editor too.
    setItem(20, yesNo(m_isUseSign->isChecked()));
}

void SysSettingDialog::slotSelectColor()
{
    CustomColor *palette = CustomColor::getInstance();
    // The palette is placed in screen coordinates, directly below the swatch.
    palette->move(m_colorBtn->mapToGlobal(QPoint(0, m_colorBtn->height())));
    // Tagged anew at each opening, since the signature editor uses the same palette object with
    // its own type.
    palette->setBtnType(kPaletteType);
    palette->showNormal();
    palette->activateWindow();
}

// The box has already changed by the time of the click, but the dialog decides. Setting a password
// locks if accepted and stays unlocked if cancelled; removing one unlocks if accepted and stays
// locked if cancelled. The box is then set to that result.
void SysSettingDialog::onLockClicked(bool on)
{
    int result;
    {
        // The inner scope destroys the password dialog before the message box below opens.
        LockoutPwdDialog lock(on ? LockoutPwdDialog::SetPassword : LockoutPwdDialog::RemovePassword);
        result = lock.exec();
    }
    const bool done = result == QDialog::Accepted;
    if (!on && done)
        Messagebox::warning(tr("tips"), tr("Lock code has been removed"), QMessageBox::Ok, QMessageBox::Ok);
    const bool locked = on ? done : !done;
    m_isSetLockPwd->setChecked(locked);
    m_changeLockPwdBtn->setEnabled(locked);
}

void SysSettingDialog::closeEvent(QCloseEvent *event)
{
    if (dialog == this) {
        event->accept();
        // The object lives on until the event loop deletes it, so it stops listening to the
        // palette now.
        disconnect(CustomColor::getInstance(), &CustomColor::sigSelectColor, this, nullptr);
        // Deletion is deferred because this handler is still running on the object.
        deleteLater();
        // From here instance() creates a new window, and a further close event to this one goes to
        // the base class.
        dialog = nullptr;
        return;
    }
    Dialog::closeEvent(event);
}
