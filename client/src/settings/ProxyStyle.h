#pragma once
// The style of the account settings window's west-side tab bar: it turns the
// tab texts back to horizontal, so the account addresses read left to right.

#include <QProxyStyle>

class ProxyStyle : public QProxyStyle {
    Q_OBJECT
public:
    ProxyStyle();
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
};
