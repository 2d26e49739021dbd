/*
 * Builds the frameless dialog the program's own dialogs derive from: title bar, text, a middle
 * area for content and a row of buttons. The constructor creates the requested buttons from
 * kButtons, and button() later finds them by object name. A click ends the dialog with the
 * button's QMessageBox value, so exec() returns that value and not QDialog::Accepted. exec() also
 * schedules the process-wide hook, which runs once the dialog's event loop is turning.
 */
#include "basewidgets/Dialog.h"
#include "basewidgets/TitleBar.h"
#include "basewidgets/QssWidget.h"
#include "basewidgets/WidgetUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One row of the button table. The name doubles as the key button() searches by, so it must be
// unique within the row; a standard button absent from the table is not created even when asked
// for.
struct ButtonInfo {
    QMessageBox::StandardButton button;
    const char *name;
    const char *text;
};

// Left to right in the button row.
const ButtonInfo kButtons[] = {
    {QMessageBox::Ok, "okBtn", QT_TRANSLATE_NOOP("Dialog", "OK")},
    {QMessageBox::Yes, "yesBtn", QT_TRANSLATE_NOOP("Dialog", "Yes")},
    {QMessageBox::Save, "saveBtn", QT_TRANSLATE_NOOP("Dialog", "Save")},
    {QMessageBox::Discard, "discardBtn", QT_TRANSLATE_NOOP("Dialog", "Discard")},
    {QMessageBox::Apply, "applyBtn", QT_TRANSLATE_NOOP("Dialog", "Apply")},
    {QMessageBox::No, "noBtn", QT_TRANSLATE_NOOP("Dialog", "No")},
    {QMessageBox::Cancel, "cancelBtn", QT_TRANSLATE_NOOP("Dialog", "Cancel")},
};

DialogHook &hook()
{
    static DialogHook h;
    return h;
}

} // namespace

void SetDialogHook(DialogHook h)
{
    hook() = std::move(h);
}

void ScheduleDialogHook(QDialog *dialog)
{
    // The hook is tested here and again when the timer fires, since it may have been replaced by
    // an empty one in between.
    if (!hook())
        return;
    QPointer<QDialog> guard(dialog);
    // A zero timer runs only from an event loop, so a call made just before exec() reaches the
    // hook inside the dialog's own loop. Having the dialog as context drops the call if the dialog
    // is destroyed first.
    QTimer::singleShot(0, dialog, [guard] {
        if (guard && hook())
            hook()(guard.data());
    });
}

Dialog::Dialog(const QString &title, QMessageBox::StandardButtons buttons,
               QMessageBox::StandardButton defaultButton, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("Dialog");
    setFont(GetCommonFont());
    setWindowTitle(title);

    m_titleBar = new TitleBar(this);
    m_titleBar->setObjectName("titleBar");
    m_titleBar->setLeftTitle(title);

    m_textLabel = new QLabel(this);
    m_textLabel->setObjectName("m_textLabel");
    m_textLabel->setWordWrap(true);
    m_textLabel->setContentsMargins(20, 8, 20, 0);

    m_middleWidget = new QssWidget(this);
    m_middleWidget->setObjectName("m_middleWidget");
    m_middleWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_bottomWidget = new QssWidget(this);
    m_bottomWidget->setObjectName("bottomWidget");
    m_accountLabel = new QLabel(m_bottomWidget);
    m_accountLabel->setObjectName("m_accountLabel");
    auto *row = new QHBoxLayout(m_bottomWidget);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(10);
    row->addWidget(m_accountLabel);
    // The stretch keeps the account label at the left and pushes the buttons to the right.
    row->addStretch(1);
    for (const ButtonInfo &info : kButtons) {
        if (!(buttons & info.button))
            continue;
        auto *b = new QPushButton(tr(info.text), m_bottomWidget);
        b->setObjectName(info.name);
        b->setMinimumWidth(80);
        // Buttons in a QDialog are auto-default otherwise, and Enter could press one that was not
        // chosen as the default.
        b->setAutoDefault(false);
        const int value = info.button;
        connect(b, &QPushButton::clicked, this, [this, value] { done(value); });
        if (info.button == defaultButton) {
            b->setDefault(true);
            b->setFocus();
        }
        row->addWidget(b);
    }
    // Without any of these buttons the whole strip goes, the account label with it. The mask
    // repeats the buttons of kButtons, so an addition there belongs here too.
    m_bottomWidget->setVisible(buttons & QMessageBox::StandardButtons(
        QMessageBox::Ok | QMessageBox::Yes | QMessageBox::Save | QMessageBox::Discard | QMessageBox::Apply |
        QMessageBox::No | QMessageBox::Cancel));

    auto *layout = new QVBoxLayout(this);
    // One pixel stays free on each side so that the child widgets do not cover the dialog's
    // border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    layout->addWidget(m_textLabel);
    layout->addWidget(m_middleWidget, 1);
    layout->addWidget(m_bottomWidget);

    setStyleSheet(QStringLiteral(
        "Dialog { background: white; border: 1px solid #2e94d1; }"
        "QWidget#bottomWidget { background: #f2f3f7; }"
        "QWidget#bottomWidget QPushButton { min-height: 24px; border: 1px solid #c8c8c8;"
        " border-radius: 3px; background: white; padding: 0 12px; }"
        "QWidget#bottomWidget QPushButton:default { background: #2e94d1; color: white; border-color: #2e94d1; }"
        "QWidget#bottomWidget QPushButton:disabled { background: #eeeeee; color: #999999; }"));
    // Polished now, so that a subclass's own style sheet, set after this
    // one, is applied to the whole dialog: Qt re-reads a replaced sheet for
    // the children only of a polished widget, and would otherwise keep
    // using the rules it cached from this one.
    ensurePolished();
}

// Null when the dialog was built without that button; reject() relies on this to see which buttons
// exist.
QPushButton *Dialog::button(QMessageBox::StandardButton which) const
{
    for (const ButtonInfo &info : kButtons) {
        if (info.button == which)
            return m_bottomWidget->findChild<QPushButton *>(info.name, Qt::FindDirectChildrenOnly);
    }
    return nullptr;
}

void Dialog::setBtnText(QMessageBox::StandardButton which, const QString &text)
{
    if (QPushButton *b = button(which))
        b->setText(text);
}

int Dialog::exec()
{
    // Scheduled first, because QDialog::exec() does not return until the dialog is closed.
    ScheduleDialogHook(this);
    return QDialog::exec();
}

// Escape gives the same result as pressing Cancel, or No when there is no Cancel: a Yes/No dialog
// returns No. Only with neither button does exec() return QDialog::Rejected, and only then is
// rejected() emitted.
void Dialog::reject()
{
    if (button(QMessageBox::Cancel))
        done(QMessageBox::Cancel);
    else if (button(QMessageBox::No))
        done(QMessageBox::No);
    else
        QDialog::reject();
}

void Dialog::showEvent(QShowEvent *event)
{
    // Empty labels are hidden so that they take no room. This is decided at each show, so text set
    // on a hidden label while the dialog is open does not bring it up.
    m_textLabel->setVisible(!m_textLabel->text().isEmpty());
    m_accountLabel->setVisible(!m_accountLabel->text().isEmpty());
    QDialog::showEvent(event);
}
