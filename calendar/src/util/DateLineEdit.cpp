// The date field of the activity editor.
#include "util/DateLineEdit.h"

#include "fennwick/CalendarDialog.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>

// Without the sheet the field keeps its default look. The button is created without a parent;
// adding it to the layout makes it a child of this field, which then deletes it.
DateLineEdit::DateLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    QFile sheet(QStringLiteral(":/qss/datelineedit.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(sheet.readAll()));
    m_dateBtn = new QPushButton;
    m_dateBtn->setObjectName(QStringLiteral("m_dateBtn"));
    m_dateBtn->setCursor(Qt::ArrowCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 5, 0);
    // The stretch takes up the free width and pushes the button to the right end.
    layout->addStretch();
    layout->addWidget(m_dateBtn);
    connect(m_dateBtn, SIGNAL(clicked()), this, SLOT(slotSelDate()));
}

DateLineEdit::~DateLineEdit() = default;

void DateLineEdit::slotSelDate()
{
    // The button's lower left corner in screen coordinates, because the picker is a window of its
    // own.
    const QPoint anchor = m_dateBtn->mapToGlobal(QPoint(0, m_dateBtn->height()));
    CalendarDialog picker;
    picker.move(anchor);
    if (picker.exec() == QDialog::Accepted)
        setText(picker.date().toString(QStringLiteral("yyyy-MM-dd")));
}
