#pragma once
// Where each mail of the mail list stands, looked up by mail id: the item
// model asks it for every row it lays out, and the engine keeps it right as
// single mails leave the list. Store ids of one folder lie mostly close
// together, so the places stand in one table indexed by id when the ids span
// at most a few times their number (built in one pass, nothing allocated per
// mail); otherwise in a table sorted by id. Not locked: the engine's list
// lock guards it with the groups.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct MailListGroup {
    std::string name;
    int id = 0;
    std::vector<int> mails;
};

// (position of the mail's group, position in the group); -1 when not listed.
struct MailPlace {
    int group = -1;
    int position = -1;
};

class MailPlaces {
public:
    // Every mail's first place in the groups (a load lists a mail once).
    void build(const std::vector<MailListGroup> &groups);
    void clear();
    // Null for a mail that is not listed.
    MailPlace *find(int id);
    void erase(int id);

private:
    int m_first = 0;  // the id of m_dense[0]
    std::vector<MailPlace> m_dense;
    std::vector<std::pair<int, MailPlace>> m_sorted;  // when the ids lie far apart
};
