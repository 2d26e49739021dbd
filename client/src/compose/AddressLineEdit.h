#pragma once
// The field in which one recipient of a recipient bar is typed or edited; the
// chip delegate opens it as a chip's editor. After a pause of 500 ms it shows
// the matching address-book contacts in a pop-up under the field, and it turns
// keys into chip operations of the bar (finish, delete, select, copy, cut,
// paste, step back). Pasted files go to the writer as attachments.
//
// The property "isEnter" is "true" when the edit was ended with Enter or
// Return. Losing the focus never ends an edit. Tab ends the edit and is then
// handed to the recipient bar, whose owner decides where the focus goes.

#include <QLineEdit>
#include <QStringList>

#include <memory>

class AddressListModel;
class QAction;
class QListView;
class QMimeData;
class QTimer;

class AddressLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit AddressLineEdit(QWidget *parent = nullptr);
    ~AddressLineEdit() override;

    // The suggestion pop-up ("m_listView", a tool-tip window).
    QListView *listView() const { return m_listView; }

    // Local paths of the files in `data` ("text/uri-list"); false when it
    // carries no URL. A URL that is no local file gives an empty path.
    static bool localFiles(const QMimeData *data, QStringList &paths);

signals:
    void sigAddAttachmentList(QStringList &fileNames);
    void sigSelectAll();
    void sigDeleteSelected();
    void sigPaste();
    void sigCut();
    void sigCopy();
    void sigLeft();
    void sigBackspace();

public slots:
    void slotUpdateListWidget(const QString &text);
    void slotSearchAddress();
    void slotCompleteText(const QModelIndex &index);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool popupKey(QKeyEvent *event);
    void takeCurrentRow();
    void finish(bool enter);
    void pasteFromClipboard();
    void menuPaste();
    void menuSelectAll();

    QListView *m_listView;
    std::unique_ptr<AddressListModel> m_model;
    QTimer *m_searchTimer;
    QAction *m_cutAction;
    QAction *m_copyAction;
    QAction *m_pasteAction;
    QAction *m_deleteAction;
    QAction *m_selectAllAction;
};
