#pragma once
// Rows and columns without margins or spacing, the calendar widgets' usual
// layouts; spaces between items are added by hand.

#include <QHBoxLayout>
#include <QVBoxLayout>

inline QHBoxLayout *tightRow(QWidget *parent = nullptr)
{
    auto *layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

inline QVBoxLayout *tightColumn(QWidget *parent = nullptr)
{
    auto *layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}
