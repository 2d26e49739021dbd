// The horizontal texts of the west-side account tabs.

#include "settings/ProxyStyle.h"

#include <QPainter>

ProxyStyle::ProxyStyle() = default;

void ProxyStyle::drawItemText(QPainter *painter, const QRect &rect, int, const QPalette &, bool, const QString &text,
                              QPalette::ColorRole) const
{
    // A west tab draws its label rotated by -90 degrees; turning the painter
    // back by 90 puts the text level again, beginning at the tab's left edge.
    painter->save();
    painter->rotate(90);
    painter->drawText(QPoint(rect.x() + 10, rect.y() - 17), text);
    painter->restore();
}
