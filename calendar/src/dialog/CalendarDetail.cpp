// The calendar detail dialog.
#include "dialog/CalendarDetail.h"

#include "util/TightLayout.h"

#include <QFile>
#include <QLabel>

namespace {

// The label starts without a parent; it gets one, and with it an owner, once its row is part of
// the content widget's layout. The object name is what style sheet rules can select it by.
QLabel *namedLabel(const QString &text, const char *name, Qt::Alignment alignment)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(alignment);
    return label;
}

} // namespace

CalendarDetail::CalendarDetail(QWidget *parent)
    : Dialog(tr("CalendarDetail"), QMessageBox::NoButton, QMessageBox::NoButton, parent)
{
    setObjectName(QStringLiteral("CalendarDetail"));
    // Added to the base dialog's rules, polished first (see NewCalendarDialog).
    ensurePolished();
    // The rules are appended to the present sheet, so the base dialog's look stays and, at equal
    // specificity, the later rules win. If the resource can't be opened, the dialog keeps the base
    // look.
    QFile sheet(QStringLiteral(":/qss/calendardetail.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        setStyleSheet(styleSheet() + QString::fromUtf8(sheet.readAll()));

    QLabel *nameCaption = namedLabel(tr("CanlendarName:"), "calendarNameLabel", Qt::AlignRight | Qt::AlignVCenter);
    m_calendarName = namedLabel(QString(), "m_calendarName", Qt::AlignLeft | Qt::AlignVCenter);
    // A label guesses the format by default; with plain text, a name such as "<b>x</b>" shows as
    // typed.
    m_calendarName->setTextFormat(Qt::PlainText);
    QLabel *explainCaption = namedLabel(tr("Explain:"), "explanationLabel", Qt::AlignRight | Qt::AlignTop);
    m_explanation = namedLabel(QString(), "m_explanation", Qt::AlignLeft | Qt::AlignTop);
    m_explanation->setTextFormat(Qt::PlainText);
    m_explanation->setWordWrap(true);

    QHBoxLayout *nameRow = tightRow();
    nameRow->addWidget(nameCaption);
    nameRow->addSpacing(7);
    nameRow->addWidget(m_calendarName);
    nameRow->addStretch();

    // The stretch below the caption holds it at the top, level with the first line of a wrapped
    // explanation.
    QVBoxLayout *captionColumn = tightColumn();
    captionColumn->addWidget(explainCaption);
    captionColumn->addStretch();
    QVBoxLayout *valueColumn = tightColumn();
    valueColumn->setAlignment(Qt::AlignTop);
    valueColumn->addWidget(m_explanation);
    valueColumn->addStretch();
    QHBoxLayout *explainRow = tightRow();
    explainRow->addLayout(captionColumn);
    explainRow->addSpacing(7);
    explainRow->addLayout(valueColumn, 1);

    QVBoxLayout *layout = tightColumn(contentWidget());
    layout->setContentsMargins(20, 16, 20, 20);
    layout->addLayout(nameRow);
    layout->addSpacing(13);
    layout->addLayout(explainRow);
    layout->addStretch();

    // The dialog has no buttons, so the base dialog's button area is hidden. It is found by object
    // name and used unchecked, so that name must stay the same in the base class.
    findChild<QWidget *>(QStringLiteral("bottomWidget"))->hide();
}

void CalendarDetail::setCalendarName(const QString &name)
{
    m_calendarName->setText(name);
}

void CalendarDetail::setExplanation(const QString &text)
{
    m_explanation->setText(text);
}
