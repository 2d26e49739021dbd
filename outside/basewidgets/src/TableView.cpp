/*
 * Sets up a table that reads as a list of whole rows, without grid, frame or row header.
 */
#include "basewidgets/TableView.h"

#include <QHeaderView>

TableView::TableView(int rowHeight, QWidget *parent)
    : QTableView(parent)
{
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    verticalHeader()->setVisible(false);
    // The hidden header still decides the row heights, so they are fixed through it.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}
