#pragma once
// The dialog most of the program's dialogs derive from, modal through exec()
// and modeless through show(): a title bar, a content widget
// ("m_middleWidget") on which the subclass installs its own layout, and a
// button row ("bottomWidget") with one push button per standard button asked
// for:
//   Ok "okBtn" 1024, Yes "yesBtn", Save "saveBtn" 2048, Discard "discardBtn"
//   8388608, Apply "applyBtn",
//   No "noBtn" 65536, Cancel "cancelBtn" 4194304.
// A click on one ends exec() with that button's value; a subclass may find a
// button by name, disconnect it and end the dialog itself with done().
// Without buttons the row is hidden. Closing the dialog (title bar, Escape)
// ends it with Cancel when it has that button, else No, else 0.
//
//   Dialog box(tr("Rename"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
//   new QVBoxLayout(box.contentWidget());
//   if (box.exec() == QMessageBox::Ok) ...

#include <QDialog>
#include <QMessageBox>

#include <functional>

class QLabel;
class QPushButton;
class TitleBar;

class Dialog : public QDialog {
    Q_OBJECT
public:
    Dialog(const QString &title,
           QMessageBox::StandardButtons buttons = QMessageBox::Ok | QMessageBox::Cancel,
           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
           QWidget *parent = nullptr);

    TitleBar *getTitleBar() const { return m_titleBar; }
    // "m_middleWidget": the area between the title bar and the button row.
    QWidget *contentWidget() const { return m_middleWidget; }
    // The account name at the left of the button row ("m_accountLabel") and a
    // line of text above the content ("m_textLabel"); both hidden while empty.
    QLabel *accountLabel() const { return m_accountLabel; }
    QLabel *textLabel() const { return m_textLabel; }

    // The button of a standard button, null when the dialog has none.
    QPushButton *button(QMessageBox::StandardButton which) const;
    void setBtnText(QMessageBox::StandardButton which, const QString &text);

    int exec() override;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TitleBar *m_titleBar;
    QWidget *m_middleWidget;
    QWidget *m_bottomWidget;
    QLabel *m_accountLabel;
    QLabel *m_textLabel;
};

// Test seam: while a hook is set, every modal Dialog, Messagebox and
// ListDialog hands itself to it once its event loop runs, so a test can answer
// it (click a button, call done()). No hook is set by default; an empty
// function removes it. The file and folder choosers have a seam of their
// own (SetFileChooserHook, FileChooser.h).
using DialogHook = std::function<void(QDialog *)>;
void SetDialogHook(DialogHook hook);
// Runs the hook for `dialog` once the event loop it is about to enter runs;
// a modal QDialog of the program that is not a Dialog calls it from its
// exec(), so that tests reach it the same way.
void ScheduleDialogHook(QDialog *dialog);
