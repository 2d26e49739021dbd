#pragma once
// The answer of a search: message numbers (UIDs for a UID search), ascending
// and without repeats.

#include <cstdint>
#include <vector>

class CcxMessageSet {
public:
    explicit CcxMessageSet(std::vector<uint64_t> numbers = {}) : m_numbers(std::move(numbers)) {}
    const std::vector<uint64_t> &getMessageSet() const { return m_numbers; }

private:
    std::vector<uint64_t> m_numbers;
};
