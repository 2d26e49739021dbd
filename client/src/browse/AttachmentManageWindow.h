#pragma once
// The attachment manager: a window meant for browsing the attachments of all
// mails by folder, with a folder tree, a table with a search box and a strip
// of commands (open, save, forward, delete attachment, open mail). In this
// edition it is a shell: nothing is connected to any operation and the table
// shows a fixed grid of placeholder cells. GUI thread only.

#include "basewidgets/StretchWidget.h"

#include <QAbstractTableModel>
#include <QTableView>

class MailFolderView;
class QLabel;
class QPushButton;
class SearchEdit;
class TitleBar;

// Ten rows of five "abcd" cells under the five column titles.
class AttachmentTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit AttachmentTableModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

class AttachmentTableView : public QTableView {
    Q_OBJECT
public:
    explicit AttachmentTableView(QWidget *parent = nullptr);
};

class AttachmentManageWindow : public StretchWidget {
    Q_OBJECT
public:
    explicit AttachmentManageWindow(QWidget *parent = nullptr);
    ~AttachmentManageWindow() override;

    TitleBar *titleBar() const { return m_titleBar; }
    MailFolderView *folderView() const { return m_folderView; }
    AttachmentTableView *tableView() const { return m_tableView; }

private:
    TitleBar *m_titleBar = nullptr;
    QPushButton *m_openButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_forwardButton = nullptr;
    QPushButton *m_deleteAttachmentButton = nullptr;
    QPushButton *m_openMailButton = nullptr;
    MailFolderView *m_folderView = nullptr;
    QLabel *m_tableTitleLabel = nullptr;
    SearchEdit *m_searchEdit = nullptr;
    AttachmentTableView *m_tableView = nullptr;
};
