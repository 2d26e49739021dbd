/*
 * Checks and unpacks compressed message text for the TNEF reader. The caller first compares RtfCrc
 * over the payload with the stored value, then holds the claimed size against MaxRtfRawSize, and
 * calls DecompressRtf last. That order matters, because DecompressRtf allocates rawSize bytes
 * before it looks at the input.
 */
#include "CompressedRtf.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace tnef {

namespace {

const char kPrelude[] =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
constexpr size_t kPreludeSize = sizeof kPrelude - 1;
static_assert(kPreludeSize == 207, "the dictionary prelude has 207 characters");

constexpr size_t kDictionarySize = 4096;

std::array<uint32_t, 256> makeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

} // namespace

uint32_t RtfCrc(const uint8_t *data, size_t length)
{
    static const std::array<uint32_t, 256> table = makeCrcTable();
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

size_t MaxRtfRawSize(size_t compressedLength)
{
    // A control byte and eight references of two bytes each (17 input bytes)
    // give at most 8 * 17 output bytes.
    return compressedLength / 17 * 136 + 136;
}

std::vector<uint8_t> DecompressRtf(const uint8_t *data, size_t length, size_t rawSize, bool *overrun)
{
    std::vector<uint8_t> out(rawSize, 0);
    std::array<uint8_t, kDictionarySize> dict{};
    std::memcpy(dict.data(), kPrelude, kPreludeSize);
    // The first output byte goes right behind the prelude, at index 207, so references can reach
    // the prelude text from the start.
    size_t writePos = kPreludeSize;
    size_t in = 0;
    size_t outPos = 0;
    bool damaged = false;
    bool finished = false;

    auto emit = [&](uint8_t byte) {
        if (outPos >= rawSize)
            return false;
        out[outPos++] = byte;
        dict[writePos] = byte;
        writePos = (writePos + 1) % kDictionarySize;
        return true;
    };

    while (!finished && !damaged) {
        if (in >= length) {
            damaged = true;
            break;
        }
        const uint8_t control = data[in++];
        for (int bit = 0; bit < 8; ++bit) {
            if (control & (1u << bit)) {
                if (length - in < 2) {
                    damaged = true;
                    break;
                }
                const unsigned ref = (static_cast<unsigned>(data[in]) << 8) | data[in + 1];
                in += 2;
                const size_t offset = ref >> 4;
                const size_t count = (ref & 0x0F) + 2;
                // A reference to the write position itself is the end mark, whatever its count.
                // With nothing written yet, the bytes 0C F3 give offset 207 and count 5, and
                // decoding ends.
                if (offset == writePos) {
                    finished = true;
                    break;
                }
                // Bytes go through emit one at a time because a reference may overlap what it is
                // writing: an offset one behind writePos with a count of 5 repeats the last byte
                // five times.
                for (size_t i = 0; i < count; ++i) {
                    if (!emit(dict[(offset + i) % kDictionarySize])) {
                        damaged = true;
                        break;
                    }
                }
                if (damaged)
                    break;
            } else {
                if (in >= length || !emit(data[in])) {
                    damaged = true;
                    break;
                }
                ++in;
            }
        }
    }
    if (damaged)
        std::fputs("RTF buffer overrun, input file may be corrupted\n", stdout);
    if (overrun)
        *overrun = damaged;
    // The buffer keeps its full rawSize; what was not reached stays zero, also when the end mark
    // came early.
    return out;
}

} // namespace tnef
