#pragma once
// A TNEF stream built attribute by attribute, with correct checksums: the
// fixture of the TNEF reader's tests and of its benchmark.

#include <cstdint>
#include <string>
#include <vector>

namespace tnefbuild {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes &b, uint32_t v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); }
inline void put32(Bytes &b, uint32_t v) { put16(b, v & 0xFFFF); put16(b, v >> 16); }
inline void append(Bytes &b, const Bytes &more) { b.insert(b.end(), more.begin(), more.end()); }
inline Bytes bytesOf(const std::string &s) { return Bytes(s.begin(), s.end()); }

inline Bytes utf16(const std::u16string &s)
{
    Bytes b;
    for (char16_t c : s)
        put16(b, c);
    put16(b, 0);
    return b;
}

// A TNEF stream built attribute by attribute, with correct checksums.
struct StreamBuilder {
    Bytes out;
    StreamBuilder() { put32(out, 0x223E9F78); put16(out, 0x0001); }

    StreamBuilder &attr(uint8_t level, uint32_t id, const Bytes &value)
    {
        out.push_back(level);
        put32(out, id);
        put32(out, static_cast<uint32_t>(value.size()));
        append(out, value);
        uint32_t sum = 0;
        for (uint8_t v : value)
            sum += v;
        put16(out, sum & 0xFFFF);
        return *this;
    }
    StreamBuilder &newAttachment() { return attr(2, 0x00069002, Bytes(14, 0)); }
    StreamBuilder &title(const std::string &t) { Bytes v = bytesOf(t); v.push_back(0); return attr(2, 0x00018010, v); }
    StreamBuilder &data(const Bytes &d) { return attr(2, 0x0006800F, d); }
};

} // namespace tnefbuild
