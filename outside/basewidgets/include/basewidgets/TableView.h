#pragma once
// A table view with the program's look: no grid, no row numbers, rows of a
// fixed height, the last column stretched.

#include <QTableView>

class TableView : public QTableView {
    Q_OBJECT
public:
    explicit TableView(int rowHeight, QWidget *parent = nullptr);
};
