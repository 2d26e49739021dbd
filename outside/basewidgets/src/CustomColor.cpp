/*
 * Offers a fixed grid of colour swatches in one frameless tool window shared by the whole process.
 * getInstance() builds the window on first use, and the constructor wires each swatch to
 * selectColor(). A click stores the colour, hides the window and then emits the signal, which
 * carries m_type instead of the colour.
 */
#include "basewidgets/CustomColor.h"

#include <QApplication>
#include <QGridLayout>
#include <QPointer>
#include <QPushButton>

namespace {

// Six greys and the editor's usual hues, light to dark.
const char *const kSwatches[] = {
    "#000000", "#434343", "#666666", "#999999", "#cccccc", "#ffffff",
    "#980000", "#ff0000", "#ff9900", "#ffff00", "#00ff00", "#00ffff",
    "#4a86e8", "#0000ff", "#9900ff", "#ff00ff", "#e6b8af", "#f4cccc",
    "#fce5cd", "#fff2cc", "#d9ead3", "#d0e0e3", "#c9daf8", "#cfe2f3",
    "#85200c", "#990000", "#b45f06", "#bf9000", "#38761d", "#134f5c",
};
constexpr int kColumns = 6;

// The QPointer turns null when the palette is destroyed, so a later getInstance() builds a new one
// and deleting it again does nothing.
QPointer<CustomColor> &instance()
{
    static QPointer<CustomColor> palette;
    return palette;
}

} // namespace

CustomColor *CustomColor::getInstance()
{
    if (!instance()) {
        instance() = new CustomColor;
        // A top-level widget must go before the application object does.
        qAddPostRoutine([] { delete instance().data(); });
    }
    return instance();
}

CustomColor::CustomColor()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName("CustomColor");
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(3);
    int i = 0;
    for (const char *name : kSwatches) {
        const QColor color(QString::fromLatin1(name));
        auto *swatch = new QPushButton(this);
        // Skipping the leading '#' gives object names such as "swatch_434343".
        swatch->setObjectName(QStringLiteral("swatch_%1").arg(QString::fromLatin1(name + 1)));
        swatch->setFixedSize(18, 18);
        swatch->setFocusPolicy(Qt::NoFocus);
        swatch->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid #cccccc; }"
                                             "QPushButton:hover { border: 1px solid #333333; }").arg(QString::fromLatin1(name)));
        connect(swatch, &QPushButton::clicked, this, [this, color] { selectColor(color); });
        // Fills row by row: with six columns, swatch 7 lands in row 1, column 1.
        grid->addWidget(swatch, i / kColumns, i % kColumns);
        ++i;
    }
    setStyleSheet(QStringLiteral("CustomColor { background: white; border: 1px solid #9fcded; }"));
}

void CustomColor::selectColor(const QColor &color)
{
    // Stored before the signal goes out, so listeners already find the new colour.
    m_color = color;
    hide();
    emit sigSelectColor(m_type);
}
