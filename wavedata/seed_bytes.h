// Unsigned 16- and 32-bit words of SEED records in either byte order.
#pragma once

#include <cstdint>

inline std::uint16_t Seed_U16(const std::uint8_t* p, bool big)
{
    return big ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

inline std::uint32_t Seed_U32(const std::uint8_t* p, bool big)
{
    if (big)
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}
