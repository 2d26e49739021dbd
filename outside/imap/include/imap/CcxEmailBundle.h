#pragma once
// The messages of one header fetch, in the server's order. The bundle owns
// its mails: a pointer from GetEmail lives as long as the bundle.

#include "imap/CcxEmail.h"

#include <vector>

class CcxEmailBundle {
public:
    int get_MessageCount() const { return static_cast<int>(m_mails.size()); }
    // The mail at `index` (0-based), or null outside the bundle.
    CcxEmail *GetEmail(int index)
    {
        return index >= 0 && index < get_MessageCount() ? &m_mails[static_cast<size_t>(index)] : nullptr;
    }
    void add(CcxEmail mail) { m_mails.push_back(std::move(mail)); }

private:
    std::vector<CcxEmail> m_mails;
};
