#pragma once
// The calendar-notes database "CalendarDb" (file "CalendarDb.fdb" in the
// current directory when it is first asked for). It carries six tables
// (calendar tree, labels, entries, rules, leader groups and their members);
// only the calendar tree has operations.
//
// Results of the note operations cross as unsigned int: 0 success,
// 4294967293 (-3) database failure or a closed database, 4294967294 (-2)
// nothing selected, 4294967286 (-10) a selected row could not be read.
//
// Closing keeps the database object: a later openDataBase (or getInstance
// after the singleton was destroyed) opens the same file again, and every
// operation on a closed database fails without touching it.

#include "tamsin/TamsinTypes.h"

#include <cstdint>
#include <list>
#include <string>

// One node of the calendar tree. uNodeID is unique.
class TAMSIN_EXPORT CCalendarNode {
public:
    uint32_t uNodeID = 0;
    int8_t iType = 0;
    uint32_t uParentID = 0;
    std::string sName;
    std::string sAccount;
};

// The process's calendar database object, made on the first call (not opened).
TAMSIN_EXPORT dbDatabase *GetCalendarDB();

class TAMSIN_EXPORT CCalendarDB {
public:
    // The singleton, made (and the database opened) on the first call.
    static CCalendarDB *getInstance();

    CCalendarDB(const CCalendarDB &other);
    CCalendarDB &operator=(const CCalendarDB &other);
    // Closes the database; the singleton's destructor also forgets the
    // singleton, so a later getInstance makes a new one.
    virtual ~CCalendarDB();

    bool isDbOpen() const;
    // The argument is not used. True when the database is open afterwards.
    bool openDataBase(dbDatabase *db = nullptr);
    void closeDataBase();

    // 0, or -3 (a node with that id exists, or the database failed or is closed).
    unsigned int addCalendarNote(const CCalendarNode &node);
    // Appends the node with `id`, or every node for id 0xFFFFFFFF, to `nodes`
    // (which is not cleared first): 0, -2, -10 or -3 as above.
    unsigned int getCalendarNote(std::list<CCalendarNode> &nodes, unsigned int id);

    static CCalendarDB *m_spInstance;
    static dbDatabase *m_spDb;

protected:
    CCalendarDB();

private:
    bool m_bOpen = false;
    std::string m_sName;
};
