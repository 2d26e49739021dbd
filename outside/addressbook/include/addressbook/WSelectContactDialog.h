#pragma once
// The contact picker of the writer: the address book's entries on the left
// (filtered by a search field), the recipient fields on the right (To, Cc and
// Bcc, or the one field of the one-by-one mass sending). The picker starts
// from the fields' current addresses; accepted, it ends exec() with 1 and
// hands back the items of each field.
//
// The library knows no address book: it lists the rows that the installed
// provider gives it (the program installs one over its contacts; tests their
// own). Field numbers: 0 To, 1 Cc, 2 Bcc; in mass-single mode only field 0.
//
// Item roles of getSelectContactItems:
//   256 id (int; 0 for an address that came in as text)   257 name
//   258 address   259 is an address-book entry (bool)   260 the shown text

#include "basewidgets/Dialog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// One entry the picker can offer.
struct SelectContactRow {
    int id = 0;
    QString name;
    QString address;
    bool isGroup = false;
};
// The entries matching `filter` (all of them for an empty filter).
using SelectContactProvider = std::function<QList<SelectContactRow>(const QString &filter)>;
// Installs the provider of every picker (an empty function: no entries).
void SetSelectContactProvider(SelectContactProvider provider);

class WSelectContactDialog : public Dialog {
    Q_OBJECT
public:
    enum Role { IdRole = 256, NameRole = 257, AddressRole = 258, ContactRole = 259, TextRole = 260 };
    static constexpr int kFields = 3;

    explicit WSelectContactDialog(QWidget *parent = nullptr);
    ~WSelectContactDialog() override;

    // One field (the mass-single recipients) instead of To, Cc and Bcc.
    void setMassToSingle(bool on);
    // Often-used entries first: the provider lists them so already.
    void setquickContacts(bool on);
    // The addresses a field starts with.
    void setAddressList(const QStringList &addresses, int field);

    // The items of a field when the picker ends; owned by the picker.
    QList<QListWidgetItem *> getSelectContactItems(int field) const;
    // The address-book ids in a field (0 left out).
    QList<int> getSelectContactId(int field) const;

    // The entry with this id joins the field, as a double click with the
    // field active does; false when no entry has the id.
    bool selectContact(int id, int field);

private:
    void refill();
    void addRow(const SelectContactRow &row, int field);
    void addSelected(int field);

    QLineEdit *m_search;
    QListWidget *m_entries;
    std::array<QListWidget *, kFields> m_fields{};
    std::array<QWidget *, kFields> m_fieldBoxes{};
    QList<SelectContactRow> m_rows;
};
