#pragma once
// One print of the mail a reader pane shows (the main window's pane and a
// mail's own window): the pane's page with the subject and header above the
// body is made into WebEngine's own PDF, whose text stays text, and that PDF
// is shown in the print preview, drawn on the printer, or written as it is
// where the printer's output is a file ("Print to File (PDF)").
//
// No step waits for WebEngine: each goes on from a callback, so the menu or
// button that asked returns at once, and a large mail on a busy machine
// prints later, never fails for the time it takes. While the mail is made
// ready a progress dialog says so, and its Cancel ends the print. The print
// deletes itself once its last dialog closed. GUI thread.

#include <QByteArray>
#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class HtmlView;
class QPrintPreviewDialog;
class QPrinter;
class QProgressDialog;
class QWidget;

class MailPrint : public QObject {
    Q_OBJECT
public:
    enum class Road {
        Preview,  // the print preview dialog
        Quick,    // at once to the default printer (the print dialog where none is installed)
    };
    // What is printed: the body view of the pane, the heading's two texts,
    // and how the pane shows its mail again after the page was printed.
    struct Mail {
        HtmlView *view = nullptr;
        QString subject;
        QString header;
        std::function<void()> restore;
    };
    // Starts a print; `owner` (the reader pane) parents its messages. A print
    // already under way for the same view is brought to the front instead.
    static void start(QWidget *owner, const Mail &mail, Road road);

    ~MailPrint() override;

private:
    MailPrint(QWidget *owner, const Mail &mail);

    void make(const QPageLayout &layout, std::function<void()> then);
    void made(const QByteArray &pdf, const std::function<void()> &then);
    void cancel();
    void showProgress(const QString &text, int maximum);
    void hideProgress();
    void failed();
    void finish();

    void openPreview();
    void quickPrint();
    void paint(QPrinter *printer);
    void deliver(QPrinter *printer);
    void writeFile(const QString &path);
    bool drawPages(QPrinter *printer, bool preview);

    QPointer<QWidget> m_owner;
    QPointer<HtmlView> m_view;
    Mail m_mail;
    std::unique_ptr<QPrinter> m_printer;
    QByteArray m_pdf;       // the mail made ready
    QPageLayout m_layout;   // the page layout of m_pdf
    QPageLayout m_making;   // the layout being made (while m_busy)
    bool m_busy = false;    // a PDF is being made
    bool m_drawing = false;  // pages are being drawn on a printer
    bool m_cancelled = false;
    QPointer<QProgressDialog> m_progress;
    QPointer<QPrintPreviewDialog> m_preview;
};
