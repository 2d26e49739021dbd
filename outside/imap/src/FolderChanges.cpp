/*
 * Compares two folder listings and returns the steps that lead from the first to the second. Names
 * that are missing or carry another UIDVALIDITY are collected as gone and appeared; each gone name
 * is then paired with an appeared one where the value allows it. What stays unpaired becomes a
 * deletion or a creation.
 */
#include "FolderChanges.h"

#include <set>

std::vector<FolderChange> compareFolderListings(const std::map<std::string, uint32_t> &before,
                                                const std::map<std::string, uint32_t> &now)
{
    // How many folders hold each value in a listing; a value held twice cannot identify a rename.
    std::map<uint32_t, int> claimsBefore;
    std::map<uint32_t, int> claimsNow;
    for (const auto &entry : before)
        ++claimsBefore[entry.second];
    for (const auto &entry : now)
        ++claimsNow[entry.second];

    // A folder whose UIDVALIDITY changed counts as gone and as new.
    const auto sameFolder = [](uint32_t a, uint32_t b) { return a == b || a == 0 || b == 0; };
    std::vector<std::string> gone;
    std::set<std::string> appeared;
    for (const auto &entry : before) {
        const auto it = now.find(entry.first);
        if (it == now.end() || !sameFolder(entry.second, it->second))
            gone.push_back(entry.first);
    }
    for (const auto &entry : now) {
        const auto it = before.find(entry.first);
        if (it == before.end() || !sameFolder(it->second, entry.second))
            appeared.insert(entry.first);
    }

    std::vector<FolderChange> renames;
    std::vector<std::string> deleted;
    for (const std::string &name : gone) {
        const uint32_t validity = before.at(name);
        std::string target;
        if (validity != 0 && claimsBefore[validity] == 1 && claimsNow[validity] == 1) {
            // The value's only holder may be missing from this set, for instance a folder whose
            // earlier value was 0. The target then stays empty and the old name is deleted.
            for (const std::string &candidate : appeared)
                if (now.at(candidate) == validity)
                    target = candidate;
        }
        if (target.empty()) {
            deleted.push_back(name);
        } else {
            renames.push_back({FolderChange::Renamed, name, target});
            // Without this the new name would also be reported as created.
            appeared.erase(target);
        }
    }

    std::vector<FolderChange> changes = renames;
    // In name order a parent comes before its children: deletions run backwards.
    for (auto it = deleted.rbegin(); it != deleted.rend(); ++it)
        changes.push_back({FolderChange::Deleted, *it, {}});
    for (const std::string &name : appeared)
        changes.push_back({FolderChange::Created, name, {}});
    return changes;
}
