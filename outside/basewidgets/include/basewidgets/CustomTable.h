#pragma once
// The pop-up that picks the size of a new table: the pointer marks rows and
// columns from the top-left cell, a click emits sigCreateTable(rows, columns).

#include <QWidget>

class QLabel;

class CustomTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRows = 8;
    static constexpr int kColumns = 10;
    static constexpr int kCell = 18;

    explicit CustomTable(QWidget *parent = nullptr);

signals:
    void sigCreateTable(int rows, int columns);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPoint cellAt(const QPoint &pos) const;

    int m_rows = 0;
    int m_columns = 0;
};
