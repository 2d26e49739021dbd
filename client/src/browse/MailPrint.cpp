// Printing a mail without waiting for WebEngine: made ready, previewed, printed.
#include "browse/MailPrint.h"

#include "basewidgets/HtmlPage.h"
#include "basewidgets/HtmlView.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/PageScripts.h"

#include <QBuffer>
#include <QJsonArray>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QSaveFile>

#include <algorithm>

namespace {

// The prints under way, one per body view at most.
QList<MailPrint *> &running()
{
    static QList<MailPrint *> list;
    return list;
}

// A page goes to paper as a picture of at least this many dots per inch
// (the printer's own coordinates are the screen's).
constexpr double kPaperDpi = 300;

// The progress dialog shows once a step takes longer than this (ms): a
// short mail prints without it flashing up.
constexpr int kProgressDelayMs = 400;

// A printer whose output is a file gets the PDF as it is, its text text.
bool isFilePrinter(QPrinter *printer)
{
    return printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty();
}

// The preview dialog paints its pages on its printer while the printer
// records them as pictures.
bool isPreviewPainting(QPrinter *printer)
{
    QPaintEngine *engine = printer->paintEngine();
    return engine && engine->type() == QPaintEngine::Picture;
}

// A preview page as the preview keeps it, in memory until the dialog
// closes: a page of greys (most mail) in 8 bits a pixel, one with colour in
// 24, so that a mail of a thousand pages fits.
QImage previewPage(const QImage &page)
{
    return page.allGray() ? page.convertToFormat(QImage::Format_Grayscale8)
                          : page.convertToFormat(QImage::Format_RGB888);
}

// `size` scaled into `box`, its proportions kept, at the box's top left.
QRectF fitted(const QSizeF &size, const QRectF &box)
{
    if (size.isEmpty())
        return box;
    return QRectF(box.topLeft(), size.scaled(box.size(), Qt::KeepAspectRatio));
}

} // namespace

void MailPrint::start(QWidget *owner, const Mail &mail, Road road)
{
    for (MailPrint *print : running()) {
        if (print->m_view == mail.view) {
            for (QWidget *shown : {static_cast<QWidget *>(print->m_progress), static_cast<QWidget *>(print->m_preview)})
                if (shown && shown->isVisible()) {
                    shown->raise();
                    shown->activateWindow();
                }
            return;
        }
    }
    if (!mail.view || !mail.view->htmlPage())
        return;
    auto *print = new MailPrint(owner, mail);
    if (road == Road::Preview)
        print->make(print->m_printer->pageLayout(), [print] { print->openPreview(); });
    else
        print->make(print->m_printer->pageLayout(), [print] { print->quickPrint(); });
}

MailPrint::MailPrint(QWidget *owner, const Mail &mail)
    : m_owner(owner), m_view(mail.view), m_mail(mail),
      m_printer(std::make_unique<QPrinter>(QPrinter::ScreenResolution))
{
    running().append(this);
}

MailPrint::~MailPrint()
{
    running().removeAll(this);
    delete m_progress.data();
    delete m_preview.data();
}

// ---- Making the mail ready ---------------------------------------------------------

void MailPrint::make(const QPageLayout &layout, std::function<void()> then)
{
    HtmlPage *page = m_view ? m_view->htmlPage() : nullptr;
    if (!page) {
        finish();
        return;
    }
    m_busy = true;
    m_making = layout;
    showProgress(tr("Preparing the mail for printing..."), 0);
    // The pictures fit the printed page's area (in CSS pixels), and the
    // subject and header stand above the body; the pane shows its mail as
    // before once the PDF is made, whether or not this print still wants it.
    const QRectF area = layout.paintRectPixels(96);
    const QString subject = m_mail.subject;
    const QString header = m_mail.header;
    const std::function<void()> restore = m_mail.restore;
    const QPointer<MailPrint> self(this);
    page->printWhenLoaded(
        layout,
        [page, area, subject, header] {
            CallPageFunction(page, "AdjustAllImageSize", {area.width() - 20, area.height() - 20});
            // Subject and header come from the mail: they travel as JSON
            // strings and become text nodes, never markup.
            CallPageFunction(page, "orvanaInsertPrintHeading", {subject, header});
        },
        [self, restore, then](const QByteArray &pdf) {
            if (restore)
                restore();
            if (self)
                self->made(pdf, then);
        });
}

void MailPrint::made(const QByteArray &pdf, const std::function<void()> &then)
{
    m_busy = false;
    if (m_cancelled) {
        finish();
        return;
    }
    if (pdf.isEmpty()) {
        failed();
        return;
    }
    m_pdf = pdf;
    m_layout = m_making;
    hideProgress();
    then();
}

void MailPrint::cancel()
{
    m_cancelled = true;
    hideProgress();
    // A PDF still being made ends the print when it comes (the page's print
    // must end first); pages being drawn stop at the next page.
    if (!m_busy && !m_drawing)
        finish();
}

void MailPrint::showProgress(const QString &text, int maximum)
{
    if (!m_progress) {
        // Like the preview, a window of its own above the program's: modal,
        // so that nothing changes the mail while it is made ready.
        m_progress = new QProgressDialog;
        m_progress->setObjectName(QStringLiteral("printProgress"));
        m_progress->setWindowTitle(tr("Print"));
        m_progress->setCancelButtonText(tr("Cancel"));
        m_progress->setWindowModality(Qt::ApplicationModal);
        m_progress->setAutoReset(false);
        m_progress->setAutoClose(false);
        m_progress->setMinimumWidth(360);
        m_progress->setMinimumDuration(kProgressDelayMs);
        connect(m_progress, &QProgressDialog::canceled, this, &MailPrint::cancel);
        m_progress->setValue(0);
    }
    m_progress->setLabelText(text);
    m_progress->setRange(0, maximum);
}

void MailPrint::hideProgress()
{
    if (!m_progress)
        return;
    // reset() stops its timer too: a dialog hidden before its delay has
    // passed never shows later (it is deleted once the event loop is back).
    m_progress->reset();
    m_progress->hide();
    m_progress->deleteLater();
    m_progress = nullptr;
}

void MailPrint::failed()
{
    hideProgress();
    if (m_preview)
        m_preview->hide();
    Messagebox::warning(tr("Print"), tr("The mail could not be printed."), QMessageBox::Ok, QMessageBox::Ok,
                        m_owner);
    finish();
}

void MailPrint::finish()
{
    hideProgress();
    if (m_preview)
        m_preview->hide();
    deleteLater();
}

// ---- Where the print goes -------------------------------------------------------------

void MailPrint::openPreview()
{
    auto *preview = new QPrintPreviewDialog(m_printer.get());
    preview->setObjectName(QStringLiteral("printPreview"));
    preview->setWindowFlags(Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                            Qt::WindowCloseButtonHint);
    // Modal without a loop of its own: the command that opened it has
    // returned long before.
    preview->setWindowModality(Qt::ApplicationModal);
    connect(preview, &QPrintPreviewDialog::paintRequested, this, &MailPrint::paint);
    connect(preview, &QDialog::finished, this, [this] {
        if (!m_busy && !m_drawing)
            finish();
    });
    m_preview = preview;
    preview->show();
}

void MailPrint::quickPrint()
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        deliver(m_printer.get());
        if (!m_busy)
            finish();
        return;
    }
    // No printer is installed: the person says where the print goes (a
    // file) rather than the print going nowhere.
    auto *dialog = new QPrintDialog(m_printer.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &QDialog::accepted, this, [this] {
        deliver(m_printer.get());
        if (!m_busy)
            finish();
    });
    connect(dialog, &QDialog::rejected, this, &MailPrint::finish);
    dialog->show();
}

void MailPrint::paint(QPrinter *printer)
{
    if (!isPreviewPainting(printer)) {
        deliver(printer);
        return;
    }
    // Another paper or orientation chosen in the preview: the mail is laid
    // out for it anew, and shown again once made; meanwhile the pages made
    // stand in for it.
    if (!m_busy && !m_layout.isEquivalentTo(printer->pageLayout())) {
        make(printer->pageLayout(), [this] {
            if (auto *widget = m_preview ? m_preview->findChild<QPrintPreviewWidget *>() : nullptr)
                widget->updatePreview();
        });
    }
    drawPages(printer, true);
    if (m_cancelled && !m_busy)
        finish();
}

void MailPrint::deliver(QPrinter *printer)
{
    const bool file = isFilePrinter(printer);
    const QString path = printer->outputFileName();
    if (!m_layout.isEquivalentTo(printer->pageLayout())) {
        // The printer's paper differs from the one the mail was made for.
        make(printer->pageLayout(), [this, file, path, printer] {
            if (file)
                writeFile(path);
            else if (!drawPages(printer, false) && !m_cancelled)
                failed();
            finish();
        });
        return;
    }
    if (file)
        writeFile(path);
    else if (!drawPages(printer, false) && !m_cancelled)
        failed();
}

void MailPrint::writeFile(const QString &path)
{
    // Written whole or not at all.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_pdf) != m_pdf.size() || !file.commit())
        failed();
}

bool MailPrint::drawPages(QPrinter *printer, bool preview)
{
    QBuffer buffer(&m_pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    const int count = document.status() == QPdfDocument::Ready ? document.pageCount() : 0;
    if (count <= 0)
        return false;
    int first = 1;
    int last = count;
    if (!preview && printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        first = std::min(printer->fromPage(), count);
        last = printer->toPage() > 0 ? std::clamp(printer->toPage(), first, count) : count;
    }
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    m_drawing = true;
    // The PDF's pages are whole sheets, margins and all: each covers the
    // printer's paper, whose corner lies before the painter's origin.
    const QRectF pageArea = printer->pageRect(QPrinter::DevicePixel);
    const QRectF paper = printer->paperRect(QPrinter::DevicePixel).translated(-pageArea.topLeft());
    const double scale = preview ? 1.0 : std::max(1.0, kPaperDpi / printer->resolution());
    // While the mail is made anew for another paper, the pages drawn meanwhile
    // leave the progress dialog to that.
    const bool counted = !m_busy;
    if (counted)
        showProgress(QString(), last - first + 1);
    bool drawn = true;
    for (int number = first; number <= last && !m_cancelled; ++number) {
        if (number > first && !printer->newPage()) {
            drawn = false;
            break;
        }
        const QRectF target = fitted(document.pageSize(number - 1), paper);
        const QImage page = document.render(number - 1, (target.size() * scale).toSize());
        if (page.isNull()) {
            drawn = false;
            break;
        }
        painter.drawImage(target, preview ? previewPage(page) : page);
        if (counted && m_progress) {
            m_progress->setLabelText(tr("Page %1 of %2").arg(number).arg(last));
            m_progress->setValue(number - first + 1);  // also lets the Cancel button be pressed
        }
    }
    if (m_cancelled && !preview)
        printer->abort();
    painter.end();
    m_drawing = false;
    if (!m_busy)
        hideProgress();
    return drawn || m_cancelled;
}
