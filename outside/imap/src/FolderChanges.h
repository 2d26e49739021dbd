#pragma once
// How the mail agent tells what happened to an account's folders between two
// listings: which folders were created, renamed and deleted.
//
// A folder is known by its UIDVALIDITY. A folder that vanished and one that
// appeared with the same UIDVALIDITY are a rename only when that value names
// exactly one folder in each listing: two folders claiming one value, or a
// value the server did not tell (0), give a deletion and a creation, never a
// rename that would move mails into the wrong folder. A folder that kept its
// name but changed its UIDVALIDITY was deleted and created anew (its UIDs no
// longer name the same messages).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct FolderChange {
    enum Kind { Created, Renamed, Deleted };
    Kind kind;
    std::string name;    // created or deleted folder; the old name of a rename
    std::string newName; // the new name of a rename

    bool operator==(const FolderChange &o) const
    {
        return kind == o.kind && name == o.name && newName == o.newName;
    }
};

// Folder name -> UIDVALIDITY (0: unknown), before and now. The changes come
// in the order they can be applied: renames (in old-name order), then
// deletions (children before their parents), then creations (parents first).
std::vector<FolderChange> compareFolderListings(const std::map<std::string, uint32_t> &before,
                                                const std::map<std::string, uint32_t> &now);
