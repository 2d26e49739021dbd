#pragma once
// A line edit that turns dropped or pasted files into an attachment list
// instead of text.

#include <QLineEdit>
#include <QStringList>

class CustomLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CustomLineEdit(QWidget *parent = nullptr);

signals:
    void sigAddAttachmentList(QStringList &fileNames);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
