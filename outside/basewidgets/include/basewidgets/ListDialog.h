#pragma once
// A frameless pop-up list: clicking an item (or Return on it) accepts it
// (exec() gives 1) with that item current; Escape or a click elsewhere
// rejects it (0).

#include <QDialog>

class QListWidget;
class QListWidgetItem;

class ListDialog : public QDialog {
    Q_OBJECT
public:
    explicit ListDialog(QWidget *parent = nullptr);

    QListWidget *listWidget() const { return m_list; }
    void addItems(const QStringList &texts);
    void setCurrentRow(int row);
    QListWidgetItem *currentItem() const;

    int exec() override;

private:
    QListWidget *m_list;
};
