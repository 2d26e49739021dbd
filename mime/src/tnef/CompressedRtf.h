#pragma once
// Compressed RTF (the PR_RTF_COMPRESSED property of Outlook messages): the
// LZ77 variant with a 4096-byte dictionary preloaded with a fixed RTF prelude.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tnef {

// CRC-32 with the reflected polynomial 0xEDB88320, starting from 0 and without
// the final inversion, as the format defines it.
uint32_t RtfCrc(const uint8_t *data, size_t length);

// Decompresses into a buffer of `rawSize` bytes. When the input ends early or
// would overrun the buffer, decompression stops, a diagnostic line is written
// and the (partly filled) buffer is still given back. `overrun` tells which.
std::vector<uint8_t> DecompressRtf(const uint8_t *data, size_t length, size_t rawSize, bool *overrun = nullptr);

// The largest raw size a compressed stream of `compressedLength` bytes can
// truthfully claim: every two input bytes yield at most 17 output bytes.
size_t MaxRtfRawSize(size_t compressedLength);

} // namespace tnef
