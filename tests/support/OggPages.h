// Ogg pages rewritten in place: each page's checksum made right again, and optionally its stream
// serial number set. The library skips a page whose checksum fails, so a changed header reaches
// the reader only with its page's checksum mended (the audio fuzz target's mutations, the tests'
// damaged files); JUCE's writer draws serial numbers at random, the fuzz seeds fix them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace zv::test
{

inline std::uint32_t oggChecksum(const std::uint8_t* data, std::size_t size)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i)
        {
            std::uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xff];
    return crc;
}

// Walks the pages from the first byte, searching for the next capture pattern where one does not
// follow; a page cut short by the end is checksummed as far as it goes.
inline void rewriteOggPages(std::vector<std::uint8_t>& bytes, std::optional<std::uint32_t> serial = {})
{
    constexpr std::size_t headerSize = 27;
    std::size_t at = 0;
    while (at + headerSize <= bytes.size())
    {
        if (std::memcmp(bytes.data() + at, "OggS", 4) != 0)
        {
            ++at;
            continue;
        }
        const std::size_t segments = bytes[at + 26];
        std::size_t size = headerSize + segments;
        if (at + size > bytes.size())
            break;
        for (std::size_t s = 0; s < segments; ++s)
            size += bytes[at + headerSize + s];
        size = std::min(size, bytes.size() - at);
        if (serial)
            for (int i = 0; i < 4; ++i)
                bytes[at + 14 + i] = static_cast<std::uint8_t>(*serial >> (8 * i));
        std::memset(bytes.data() + at + 22, 0, 4);
        const auto crc = oggChecksum(bytes.data() + at, size);
        for (int i = 0; i < 4; ++i)
            bytes[at + 22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
        at += size;
    }
}

} // namespace zv::test
