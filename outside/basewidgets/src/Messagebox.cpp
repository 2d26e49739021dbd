/*
 * Builds a modal message box from Dialog, with a picture on the left and a wrapped, selectable
 * text on the right. The static functions differ only in the kind they hand to run(), which
 * creates the box, waits until it closes and returns the button chosen. The kind decides the
 * picture.
 */
#include "basewidgets/Messagebox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

namespace {

QStyle::StandardPixmap pictureOf(int kind)
{
    switch (kind) {
    case Messagebox::Question: return QStyle::SP_MessageBoxQuestion;
    case Messagebox::Success: return QStyle::SP_DialogApplyButton;
    case Messagebox::Warning: return QStyle::SP_MessageBoxWarning;
    case Messagebox::Critical: return QStyle::SP_MessageBoxCritical;
    // Information lands here, and so does a kind without a case of its own.
    default: return QStyle::SP_MessageBoxInformation;
    }
}

QMessageBox::StandardButton run(int kind, const QString &title, const QString &text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton, QWidget *parent)
{
    Messagebox box(kind, title, text, buttons, defaultButton, parent);
    // The result is read as a QMessageBox button value, not as QDialog::Accepted or Rejected:
    // OpenLink, for one, compares it with QMessageBox::Ok.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

Messagebox::Messagebox(int kind, const QString &title, const QString &text,
                       QMessageBox::StandardButtons buttons,
                       QMessageBox::StandardButton defaultButton, QWidget *parent)
    : Dialog(title, buttons, defaultButton, parent)
    , m_kind(kind)
{
    setObjectName("Messagebox");
    auto *picture = new QLabel(contentWidget());
    picture->setObjectName("iconLabel");
    // The size is a limit: an icon that has only smaller pictures may come out smaller.
    picture->setPixmap(style()->standardIcon(pictureOf(kind)).pixmap(40, 40));
    picture->setAlignment(Qt::AlignTop);
    // QLabel shows a text that looks like HTML as rich text, so a caller must escape foreign text
    // it puts in, as OpenLink does with HtmlEscaped.
    m_text = new QLabel(text, contentWidget());
    m_text->setObjectName("messageLabel");
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setMinimumWidth(280);

    auto *layout = new QHBoxLayout(contentWidget());
    layout->setContentsMargins(30, 26, 30, 26);
    layout->setSpacing(16);
    layout->addWidget(picture);
    layout->addWidget(m_text, 1);
    // Just above what the parts need: margins 30 + 30, picture 40, spacing 16 and text 280 make
    // 396.
    setMinimumWidth(400);
}

// The text as it was passed in, markup included.
QString Messagebox::text() const
{
    return m_text->text();
}

QMessageBox::StandardButton Messagebox::information(const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton, QWidget *parent)
{
    return run(Information, title, text, buttons, defaultButton, parent);
}

QMessageBox::StandardButton Messagebox::question(const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton, QWidget *parent)
{
    return run(Question, title, text, buttons, defaultButton, parent);
}

QMessageBox::StandardButton Messagebox::warning(const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton, QWidget *parent)
{
    return run(Warning, title, text, buttons, defaultButton, parent);
}

QMessageBox::StandardButton Messagebox::critical(const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton, QWidget *parent)
{
    return run(Critical, title, text, buttons, defaultButton, parent);
}
