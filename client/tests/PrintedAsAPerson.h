#pragma once
// A print taken to a file as a person takes it, for the tests that print
// from the reader pane, a mail's window or their menus: the print preview
// the command opens is read (its pages) and its Print button pressed
// through the X server; in the print dialog that follows, the file's path is
// typed into the file field of "Print to File (PDF)" (the one printer of a
// machine without printers) and Print pressed. The file is read back with
// poppler's tools. The program is given no hook: it runs its own dialogs.
//
// For tests on Xvfb that link orvana_person_input.

#include "testsupport/EventLoop.h"
#include "testsupport/HangLimit.h"
#include "testsupport/PersonMenu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace printed {

// A shown top-level dialog of class T, null while none shows.
template <class T> T *shownDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<T *>(widget))
            if (dialog->isVisible())
                return dialog;
    return nullptr;
}

// The print preview if it shows its pages now (and no progress shows).
inline QPrintPreviewDialog *waitForPreviewNow()
{
    QPrintPreviewDialog *preview = shownDialog<QPrintPreviewDialog>();
    auto *pages = preview ? preview->findChild<QPrintPreviewWidget *>() : nullptr;
    return pages && pages->pageCount() > 0 && !shownDialog<QProgressDialog>() ? preview : nullptr;
}

// The print preview once it shows its pages; null when none opened before
// the hang limit.
inline QPrintPreviewDialog *waitForPreview()
{
    QPrintPreviewDialog *preview = nullptr;
    testsupport::waitUntil([&] { return (preview = waitForPreviewNow()) != nullptr; });
    return preview;
}

inline int previewPages(QPrintPreviewDialog *preview)
{
    auto *pages = preview ? preview->findChild<QPrintPreviewWidget *>() : nullptr;
    return pages ? pages->pageCount() : 0;
}

// The button of the preview's tool bar that runs the action named `text`
// ("Print", "Close", "Landscape"...), as the preview shows it in the
// program's language.
inline QToolButton *previewButton(QPrintPreviewDialog *preview, const char *text)
{
    const QString shown = QCoreApplication::translate("QPrintPreviewDialog", text);
    for (QToolButton *button : preview->findChildren<QToolButton *>())
        if (button->defaultAction() && button->defaultAction()->text().remove(QLatin1Char('&')) == shown)
            return button;
    return nullptr;
}

// Answers the next print dialog that opens, whether it runs a loop of its
// own or not: its file field gets `path` typed in (the field emptied first
// with Ctrl+A), and its Print button is pressed, all through the X server.
// `seen()` once it has; `why` says what went wrong.
class PrintDialogAnswer {
public:
    explicit PrintDialogAnswer(const QString &path) : m_path(path)
    {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { look(); });
        m_poll.start();
    }
    bool seen() const { return m_seen; }
    const std::string &why() const { return m_why; }

private:
    void look()
    {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || m_acting)
            return;
        m_acting = true;
        m_poll.stop();
        auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        auto *box = dialog->findChild<QDialogButtonBox *>();
        QPushButton *print = box ? box->button(QDialogButtonBox::Ok) : nullptr;
        if (!printers || !file || !print) {
            m_why = "the print dialog has no printer list, file field or Print button";
            dialog->reject();
            return;
        }
        m_printer = printers->currentText();
        if (!file->isEnabled()) {
            m_why = "the print dialog's printer is " + m_printer.toStdString() + ", not a file";
            dialog->reject();
            return;
        }
        if (!testsupport::personPress(file)) {
            m_why = "the file field cannot be clicked";
            dialog->reject();
            return;
        }
        testsupport::personPressKey("a", true);
        testsupport::personType(m_path.toStdString());
        if (!testsupport::waitUntil([&] { return file->text() == m_path; })) {
            m_why = "the file field holds " + file->text().toStdString();
            dialog->reject();
            return;
        }
        if (!testsupport::personPress(print))
            m_why = "the Print button cannot be pressed";
        m_seen = true;
    }

    QString m_path;
    QString m_printer;
    QTimer m_poll;
    bool m_acting = false;
    bool m_seen = false;
    std::string m_why;
};

// The preview's Print pressed and the print dialog answered with `path`;
// succeeds once the file is written and the preview has closed.
inline ::testing::AssertionResult printPreviewToFile(QPrintPreviewDialog *preview, const QString &path)
{
    QToolButton *print = previewButton(preview, "Print");
    if (!print)
        return ::testing::AssertionFailure() << "the preview has no Print button";
    PrintDialogAnswer answer(path);
    const QPointer<QPrintPreviewDialog> shown(preview);
    if (!testsupport::personPress(print))
        return ::testing::AssertionFailure() << "the preview's Print cannot be pressed";
    if (!testsupport::waitUntil([&] { return answer.seen() || !answer.why().empty(); }))
        return ::testing::AssertionFailure() << "no print dialog opened";
    if (!answer.why().empty())
        return ::testing::AssertionFailure() << answer.why();
    if (!testsupport::waitUntil([&] { return QFileInfo(path).size() > 0 && (!shown || !shown->isVisible()); }))
        return ::testing::AssertionFailure() << "no file was written, or the preview stays";
    return ::testing::AssertionSuccess();
}

// The text of a PDF file as pdftotext reads it, page by page.
inline QString pdfText(const QString &path, bool layout = false)
{
    QProcess tool;
    QStringList arguments;
    if (layout)
        arguments << QStringLiteral("-layout");
    tool.start(QStringLiteral("pdftotext"), arguments << path << QStringLiteral("-"));
    EXPECT_TRUE(tool.waitForFinished(testsupport::kHangLimitMs));
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The page count pdfinfo reads; 0 when it reads none.
inline int pdfPages(const QString &path)
{
    QProcess tool;
    tool.start(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(tool.waitForFinished(testsupport::kHangLimitMs));
    for (const QString &line : QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

// Whether `text` holds every one of `lines`, in their order (blanks and
// line breaks aside: a long line wraps on the page); names the first one
// missing.
inline ::testing::AssertionResult holdsEveryLineInOrder(const QString &text, const QStringList &lines)
{
    QString flat = text;
    flat.remove(QRegularExpression(QStringLiteral("\\s")));
    int at = 0;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        line.remove(QRegularExpression(QStringLiteral("\\s")));
        const int found = flat.indexOf(line, at);
        if (found < 0)
            return ::testing::AssertionFailure() << "line " << i << " of " << lines.size() << " is missing after the "
                                                 << "ones before it: " << lines[i].toStdString();
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}

} // namespace printed
