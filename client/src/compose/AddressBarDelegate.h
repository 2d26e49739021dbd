#pragma once
// Draws, sizes and edits the address chips of a recipient bar: a box with a
// close mark, white for a well-formed address and red for another; the input
// chip (empty text) fills the rest of its line. Opens an AddressLineEdit as
// a chip's editor, writes the edit back in standard form (an emptied chip is
// deleted, so is any other chip of the same address) and deletes a chip whose
// close mark is clicked. AddressBar creates one, with itself as parent.

#include <QItemDelegate>
#include <QPoint>
#include <QStringList>

class AddressBarDelegate : public QItemDelegate {
    Q_OBJECT
public:
    explicit AddressBarDelegate(QObject *parent = nullptr);

    // Whether the address of a chip text (as MailAddress reads it) is well
    // formed.
    static bool isValidAddress(const QString &text);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void sigAddAttachmentList(QStringList &fileNames);
    void sigTextChanged(QString &text);
    void sigAddItem(QString &text);
    void sigSetItemText(int row, const QString &text, bool isEnter);
    void sigSetAdjustSize();
    void sigSelectAll();
    void sigDeleteSelected();
    void sigPaste();
    void sigCut();
    void sigCopy();
    void sigLeft();
    void sigBackspace();

public slots:
    void slotEditFinished();

protected:
    // The chip editor handles its own keys and focus: Escape only hides the
    // suggestions, Enter ends the edit once, losing the focus ends nothing.
    bool eventFilter(QObject *object, QEvent *event) override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QPoint m_pressPosition{-1, -1};
};
