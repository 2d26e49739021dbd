#pragma once
// A bounded little-endian reader over bytes it does not own. Every read checks
// the bounds first; a read that would pass the end fails and leaves the
// position where it was.

#include <cstddef>
#include <cstdint>

namespace tnef {

struct TnefDate {
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, dayOfWeek = 0;
};

struct TnefRendering {
    uint16_t type = 0;
    uint32_t position = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t flags = 0;
};

class TnefStream {
public:
    TnefStream() = default;
    TnefStream(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    const uint8_t *data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t position() const { return m_pos; }
    size_t remaining() const { return m_size - m_pos; }
    const uint8_t *current() const { return m_data + m_pos; }

    bool readU8(uint8_t &v);
    bool readU16(uint16_t &v);
    bool readU32(uint32_t &v);
    bool skip(size_t n);
    // Compound reads stop at the first part that fails.
    bool readDate(TnefDate &d);
    bool readRendering(TnefRendering &r);

private:
    const uint8_t *m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
};

} // namespace tnef
