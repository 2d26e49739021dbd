#pragma once
// The attachment manager: the attachments of the mails of one folder, chosen
// in a folder tree, in a table (name, the mail's subject, sender and date,
// size) that a search box narrows by name. Its strip opens the selected
// attachment (a program or script only after a question, as the reader's
// strip does), saves the selected ones, or all shown into a folder when none
// is selected (two files of one name stay two), forwards them in a new mail
// and opens their mail; deleting one attachment is shown but off.
// Every file it hands out is the temporary copy IMail::GetAttachment writes.
// Opened from the main tool bar. GUI thread only.

#include "basewidgets/StretchWidget.h"

#include "kelvane/IMail.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <vector>

class MailFolderView;
class QLabel;
class QPushButton;
class SearchEdit;
class TitleBar;

// The shown folder's attachments, narrowed by a text in their names.
class AttachmentTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, SubjectColumn, SenderColumn, TimeColumn, SizeColumn, ColumnCount };
    enum Role { MailIdRole = Qt::UserRole + 1, IndexRole, SizeRole };

    explicit AttachmentTableModel(QObject *parent = nullptr);

    // Reads the folder's attachments through the mail facade (none for -1).
    void setFolder(int folderId);
    int folder() const { return m_folder; }
    // Shows only the attachments whose name holds `text` (any case).
    void setFilter(const QString &text);
    // The attachment of a shown row.
    const FolderAttachment &attachment(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void applyFilter();

    int m_folder = -1;
    QString m_filter;
    std::vector<FolderAttachment> m_all;
    std::vector<int> m_shown;  // indices into m_all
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
    AttachmentTableModel *tableModel() const { return m_model; }
    QLabel *tableTitle() const { return m_tableTitleLabel; }

    // Shows the folder's attachments and selects it in the tree.
    void showFolder(int folderId);

private:
    QList<int> selectedRows() const;
    // The temporary files of these rows, in their order; the rows whose file
    // could not be written are left out.
    QStringList filesOf(const QList<int> &rows) const;
    void createWidgets();
    QWidget *buildToolBar();
    QWidget *buildTable();
    void layOut(QWidget *toolbar, QWidget *background);
    void connectCommands();
    void updateCommands();
    void updateTitle();
    void open();
    void save();
    void forward();
    void openMail();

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
    AttachmentTableModel *m_model = nullptr;
};
