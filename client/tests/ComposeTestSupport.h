#pragma once
// Helpers of the composer's widget tests: showing a recipient bar, reading
// its chips, reaching its open chip editor and painting one chip.

#include "ShellFakes.h"

#include "compose/AddressBar.h"
#include "compose/AddressBarDelegate.h"
#include "compose/AddressLineEdit.h"

#include "basewidgets/WidgetUtil.h"
#include "testsupport/HangLimit.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QStringListModel>
#include <QTest>

// Records the values a signal with one reference argument carries (QSignalSpy
// cannot take references).
template <class T>
class Recorded {
public:
    template <class Sender, class Signal>
    Recorded(Sender *sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_context, [this](T &value) { values << value; });
    }
    QList<T> values;

private:
    QObject m_context;
};

// Shows the bar as a window of the given width.
inline void ShowBar(AddressBar &bar, int width = 400)
{
    bar.resize(width, bar.height());
    bar.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&bar, testsupport::kHangLimitMs));
}

// The texts of the chips, the input chip left out.
inline QStringList Texts(const AddressBar &bar)
{
    QStringList texts;
    for (int row = 0; row < bar.count(); ++row)
        if (!bar.item(row)->text().isEmpty())
            texts << bar.item(row)->text();
    return texts;
}

// The chip editor that is open now (the closed ones wait hidden for deletion).
inline AddressLineEdit *OpenEditor(AddressBar &bar)
{
    for (AddressLineEdit *editor : bar.viewport()->findChildren<AddressLineEdit *>())
        if (editor->isVisible() && !editor->property("finished").toBool())
            return editor;
    return nullptr;
}

inline void OpenInputChip(AddressBar &bar)
{
    QString empty;
    bar.slotAddItem(empty);
}

// One chip painted by the delegate on a blue ground, `width` x 22 pixels.
inline QImage PaintChip(AddressBarDelegate &delegate, const QString &text, int width, bool selected)
{
    QStringListModel model({text});
    QImage image(width, 22, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.font = GetCommonFont();
    option.fontMetrics = QFontMetrics(option.font);
    option.state = selected ? QStyle::State_Selected | QStyle::State_Enabled : QStyle::State_Enabled;
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0));
    painter.end();
    return image;
}
