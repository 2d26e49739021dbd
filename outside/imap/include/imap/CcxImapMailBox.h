#pragma once
// The answer of a mailbox listing: the full server names of the selectable
// mailboxes, levels joined by "/" whatever the server's own separator,
// non-ASCII characters in IMAP's modified UTF-7 as the server sent them, each
// with the special use the server marked it for (RFC 6154: "\\Sent", "\\Drafts",
// "\\Trash", "\\Junk", "\\Archive", "\\All", "\\Flagged"; empty when unmarked).

#include <string>
#include <vector>

class CcxImapMailBox {
public:
    explicit CcxImapMailBox(std::vector<std::string> names = {}, std::vector<std::string> uses = {})
        : m_names(std::move(names)), m_uses(std::move(uses))
    {
    }
    int get_Count() const { return static_cast<int>(m_names.size()); }
    // The name at `index` (0-based); empty outside the list.
    std::string getName(int index) const
    {
        return index >= 0 && index < get_Count() ? m_names[static_cast<size_t>(index)] : std::string();
    }

    std::string getSpecialUse(int index) const
    {
        return index >= 0 && index < static_cast<int>(m_uses.size()) ? m_uses[static_cast<size_t>(index)]
                                                                     : std::string();
    }

private:
    std::vector<std::string> m_names;
    std::vector<std::string> m_uses;
};
