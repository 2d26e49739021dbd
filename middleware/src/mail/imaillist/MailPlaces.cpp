// The mail list's places of its mails by id.

#include "mail/imaillist/MailPlaces.h"

#include <algorithm>

// Answers where a mail id stands without walking the groups. A build first measures the ids' count
// and range, then fills one of two tables; look-up and removal take the dense one unless it is
// empty, so both must never be filled together. Removing an id leaves the places of the mails
// behind it as they were, for the caller to correct.
void MailPlaces::clear()
{
    m_first = 0;
    m_dense.clear();
    m_sorted.clear();
}

void MailPlaces::build(const std::vector<MailListGroup> &groups)
{
    clear();
    std::size_t count = 0;
    int low = 0, high = 0;
    for (const auto &g : groups)
        for (int id : g.mails) {
            low = count == 0 ? id : std::min(low, id);
            high = count == 0 ? id : std::max(high, id);
            ++count;
        }
    if (count == 0)
        return;
    // Computed in 64 bits, since the difference of two ints can overflow an int.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1;
    // For 3 mails the limit is 4 * 3 + 4096 = 4108: ids 100 to 4000 (span 3901) use the dense
    // table, ids 100 to 5000 (span 4901) the sorted one.
    if (span <= 4 * count + 4096) {
        m_first = low;
        // Slots start with group -1, so ids in the gaps read as not listed.
        m_dense.assign(static_cast<std::size_t>(span), MailPlace());
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const auto &mails = groups[g].mails;
            for (std::size_t i = 0; i < mails.size(); ++i) {
                MailPlace &place = m_dense[static_cast<std::size_t>(mails[i] - low)];
                if (place.group < 0)  // keeps the first
                    place = MailPlace{static_cast<int>(g), static_cast<int>(i)};
            }
        }
        return;
    }
    m_sorted.reserve(count);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto &mails = groups[g].mails;
        for (std::size_t i = 0; i < mails.size(); ++i)
            m_sorted.emplace_back(mails[i], MailPlace{static_cast<int>(g), static_cast<int>(i)});
    }
    // Stable: of a mail listed twice, the first place stays first.
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    m_sorted.erase(std::unique(m_sorted.begin(), m_sorted.end(),
                               [](const auto &a, const auto &b) { return a.first == b.first; }),
                   m_sorted.end());
}

// The pointer leads into the table, so places can be changed through it; it must not be kept
// across build, clear or erase.
MailPlace *MailPlaces::find(int id)
{
    if (!m_dense.empty()) {
        const std::int64_t at = static_cast<std::int64_t>(id) - m_first;
        if (at < 0 || at >= static_cast<std::int64_t>(m_dense.size()))
            return nullptr;
        MailPlace &place = m_dense[static_cast<std::size_t>(at)];
        return place.group < 0 ? nullptr : &place;
    }
    const auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), id,
                                     [](const auto &entry, int key) { return entry.first < key; });
    return it == m_sorted.end() || it->first != id ? nullptr : &it->second;
}

void MailPlaces::erase(int id)
{
    if (!m_dense.empty()) {
        // The slot is only reset: the table keeps its size, and later look-ups still index by id -
        // m_first.
        if (MailPlace *place = find(id))
            *place = MailPlace();
        return;
    }
    const auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), id,
                                     [](const auto &entry, int key) { return entry.first < key; });
    if (it != m_sorted.end() && it->first == id)
        m_sorted.erase(it);
}
