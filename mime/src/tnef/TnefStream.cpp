/*
 * Bounded reads that assemble integers from single bytes, low byte first, so neither host byte
 * order nor alignment matters; dates and renderings are chains of them.
 */
#include "TnefStream.h"

namespace tnef {

bool TnefStream::readU8(uint8_t &v)
{
    if (remaining() < 1)
        return false;
    v = m_data[m_pos++];
    return true;
}

bool TnefStream::readU16(uint16_t &v)
{
    if (remaining() < 2)
        return false;
    v = static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return true;
}

bool TnefStream::readU32(uint32_t &v)
{
    if (remaining() < 4)
        return false;
    // Without the casts, a top byte of 0x80 or more would shift into the sign bit of int.
    v = static_cast<uint32_t>(m_data[m_pos]) | (static_cast<uint32_t>(m_data[m_pos + 1]) << 8)
        | (static_cast<uint32_t>(m_data[m_pos + 2]) << 16) | (static_cast<uint32_t>(m_data[m_pos + 3]) << 24);
    m_pos += 4;
    return true;
}

bool TnefStream::skip(size_t n)
{
    if (remaining() < n)
        return false;
    m_pos += n;
    return true;
}

bool TnefStream::readDate(TnefDate &d)
{
    // A failure midway leaves the fields already read filled and the position after them.
    return readU16(d.year) && readU16(d.month) && readU16(d.day) && readU16(d.hour) && readU16(d.minute)
        && readU16(d.second) && readU16(d.dayOfWeek);
}

bool TnefStream::readRendering(TnefRendering &r)
{
    return readU16(r.type) && readU32(r.position) && readU16(r.width) && readU16(r.height) && readU32(r.flags);
}

} // namespace tnef
