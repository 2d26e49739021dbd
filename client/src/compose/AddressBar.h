#pragma once
// The recipient field of the mail writer: a list of address chips followed by
// an input chip in which the next address is typed (with completion from the
// address book). Chips are edited by double click, removed with their close
// mark, the keyboard or the context menu, cut, copied and pasted as text with
// ";" after each address, and dragged between bars in the format
// "application/x-emailList". Files dropped on the bar or pasted into its input
// field are handed on through sigAddAttachmentList.
//
// The host reads the recipients from the rows' texts (the input chip's text
// is empty). Each address is held once: chips are compared by their bare
// address, ignoring case.

#include <QListWidget>
#include <QPoint>
#include <QString>
#include <QStringList>

class AddressBarDelegate;
class QAction;
class QMimeData;

class AddressBar : public QListWidget {
    Q_OBJECT
public:
    explicit AddressBar(QWidget *parent = nullptr);
    ~AddressBar() override;

    // The drag format: one QDataStream-written QString per address, nothing else.
    static const char *const kMimeType;
    static QByteArray packAddresses(const QStringList &addresses);
    // Reads at most 1,000 addresses of at most 2,000 characters; stops at the
    // first damaged entry, never trusting a length beyond the data.
    static QStringList unpackAddresses(const QByteArray &data);
    // What tells two recipient texts apart: the bare address in lower case,
    // so "Ann <ANN@x.com>" and "ann@x.com" are one recipient.
    static QString recipientKey(const QString &text);

    // Appends one chip per non-empty address, unchecked for duplicates.
    void addAddressList(const QStringList &addresses);
    // The sender's domain with its "@", appended to bare names ended with Enter.
    void setDomainSuffix(const QString &suffix);
    // Ends an edit still open as Tab would, so that an address typed but not
    // yet ended by the user is among the chips the writer reads.
    void finishTyping();

signals:
    void sigHasText(bool hasText);
    void sigAddAttachmentList(QStringList &fileNames);

public slots:
    // Re-fits height and scroll bar, reports sigHasText, marks the bar modified.
    void setAdjustSize();
    void setModify(bool modified);
    bool getIsModify() const;
    // Appends a chip for `text` (an input chip with its editor for "").
    void slotAddItem(QString &text);
    void slotTextChanged(QString &text);
    void slotBackspace();
    void slotLeft();
    void slotCut();
    void slotCopy();
    void slotPaste();
    void slotDelete();
    void slotSelectAll();
    void slotDoubleClidked(QListWidgetItem *item);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // Runs the drag of `data` offering the move action; the action the target
    // took. Tests replace it, as no platform drag runs without a display.
    virtual Qt::DropAction runDrag(QMimeData *data);

private:
    QListWidgetItem *newChip(const QString &text) const;
    QRect lastRowRect() const;
    // Deletes every chip whose key equals `key` and, with `empties`, every
    // empty chip; returns how many of them lay before `before`.
    int removeMatching(const QString &key, bool empties, int before = -1);
    void appendAndEdit(QListWidgetItem *chip);
    void startChipDrag();
    void finishedEdit(int row, const QString &text, bool isEnter);
    QString selectedChipsText() const;
    void deleteSelected();
    void acceptAddressDrag(QDropEvent *event);

    AddressBarDelegate *m_delegate;
    QAction *m_cutAction;
    QAction *m_copyAction;
    QAction *m_pasteAction;
    QAction *m_deleteAction;
    QAction *m_selectAllAction;
    QPoint m_dragStartPosition;
    QString m_domainSuffix;
    bool m_hasText = false;
    bool m_isModify = false;
};
