#pragma once
// Local contacts to and from comma-separated files: the columns of a file, the
// contact fields a column can fill, the import of a file into a folder of the
// local address book under the user's column mapping, and the export of a
// folder with chosen fields. Results are posted on the notification bus as
// type 5, codes 20 (import) and 21 (export), with a RosterImportResult that
// lives only during the call. One process-wide object; caller's thread only.
//
// Files are read as UTF-8 (a byte-order mark dropped), UTF-16 with a mark, or
// GB18030 when they are not valid UTF-8, unless a charset is named; they are
// written as UTF-8 without a mark unless a charset is named.

#include "kelvane/KelvaneGlobal.h"

#include <QMap>
#include <QString>
#include <QVector>

#include <map>
#include <string>
#include <utility>
#include <vector>

class CABdbOperator;

// The address book's import mode (0 keep a stored contact with the row's
// address, 1 overwrite it) and failure codes (0 no address, 1 address already
// stored, 2 address of a corporate user), as ribbonet defines them.
enum eImportRosterType : int;
enum eImportRosterFailCode : int;

// The data of notifications (5, 20) and (5, 21): the imported count (import)
// or the result (export: 0 written, 1 not), and the failed rows by name.
struct RosterImportResult {
    int count = 0;
    std::multimap<QString, eImportRosterFailCode> failures;
};

class KELVANE_EXPORT IAddressBook {
public:
    static IAddressBook *instance();

    IAddressBook(const IAddressBook &) = delete;
    IAddressBook &operator=(const IAddressBook &) = delete;

    // The column names of the file's header record; empty when the file
    // cannot be read (or the charset is unknown).
    QVector<QString> fileFields(const QString &path) const;
    QVector<QString> fileFields(const QString &path, const QString &charset) const;
    // The labels of the 20 contact fields, in the contact table's order.
    QVector<QString> importableFields() const;
    // Ids of the local address book's folders (parent 0), in id order.
    QVector<int> importableGroupFolders() const;
    // 0 (the whole local book) followed by the same ids.
    QVector<int> exportableGroupFolders() const;

    // Mapping: (column name as fileFields gave it, label as importableFields
    // gave it). 0 when the file was read and handed to the address book; 1
    // when it could not be read, is too large, holds an over-long record or
    // an over-wide row, names an unknown charset, or the folder is missing.
    int import(const QString &path, QVector<std::pair<QString, QString>> mapping, int folder,
               eImportRosterType type);
    int import(const QString &path, QVector<std::pair<QString, QString>> mapping, int folder,
               eImportRosterType type, const QString &charset);
    // 0 written, 1 not written (an older file at the path stays whole).
    int exportTo(int folder, const QVector<QString> &labels, const QString &path);
    int exportTo(int folder, const QVector<QString> &labels, const QString &path,
                 const QString &charset);

protected:
    IAddressBook();
    virtual ~IAddressBook();

private:
    bool getFileFirstLine(const QString &path, const QString &charset,
                          QVector<QString> &fields) const;
    int exportWith(int folder, const QVector<QString> &labels, const QString &path,
                   const QString &charset);
    int importWith(const QString &path, const QVector<std::pair<QString, QString>> &mapping,
                   int folder, eImportRosterType type, const QString &charset);

    CABdbOperator *m_operator = nullptr;

    static IAddressBook *s_instance;
    // label -> contact table field, filled on first use.
    static QMap<QString, QString> m_sUIField2dbField;
};
