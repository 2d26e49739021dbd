#pragma once
// Counts in a program folder's mail store or address book, read from beside
// the program that may hold it open (another reader of the file).

#include "sqlstore/Database.h"
#include "sqlstore/Statement.h"
#include "sqlstore/Transaction.h"

#include <QFileInfo>
#include <QString>

#include <cstdint>

// The number `sql` ("SELECT COUNT(*) ...") counts in the mail store or
// address book `file`, read beside a program that may hold it open; -1 when
// the file cannot be read.
inline std::int64_t CountInStore(const QString &file, const char *sql)
{
    if (!QFileInfo(file).isFile())
        return -1;
    sqlstore::Database store(sqlstore::Options(file.toStdString()));
    if (store.open() != sqlstore::OpenResult::Opened)
        return -1;
    sqlstore::Transaction read = store.read();
    sqlstore::Statement count = read.query(sql);
    return count.next() ? count.get<std::int64_t>(0) : -1;
}
