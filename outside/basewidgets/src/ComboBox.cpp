/*
 * Shows the choices in a list view the box owns, twelve at most without scrolling.
 */
#include "basewidgets/ComboBox.h"

#include <QListView>

ComboBox::ComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setView(new QListView(this));
    setMaxVisibleItems(12);
}
