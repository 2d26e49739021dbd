#pragma once
// The removable drives of the wizard's drive page as tiles: one row per
// drive, exactly one of them selected (the first after each load). Roles:
// 256 name, 257 free text, 258 total text, 259 selected.

#include "kelvane/UDiskMail.h"

#include <QAbstractTableModel>
#include <QList>

#include <vector>

struct UDiskDriveItem {
    QString name;       // "label (mount point)"
    QString freeText;
    QString totalText;
    bool selected = false;
    char letter = 0;
};

class UDiskSelectListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole, FreeRole, TotalRole, SelectedRole };

    explicit UDiskSelectListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Asks the core for the removable drives again.
    void refresh();
    // Replaces every row; the first drive becomes the selected one.
    void setDrives(std::vector<U_STORAGE> &drives);
    // 0 when there is no drive.
    char selectedDrive() const { return m_selected; }

public slots:
    void slotIndexClicked(const QModelIndex &index);

private:
    void load();

    QList<UDiskDriveItem> m_items;
    char m_selected = 0;
};
