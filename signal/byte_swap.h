// Byte-order reversal in place, for big-endian file data.
#pragma once

#include <cstdint>

// Exchanges the two bytes of the value.
void Swap_Bytes2(std::int16_t* value);
void Swap_Bytes2(std::uint16_t* value);

// Reverses the four bytes of the value.
void Swap_Bytes4(std::int32_t* value);
void Swap_Bytes4(std::uint32_t* value);

// Reverses the four bytes of the value (same effect as Swap_Bytes4).
void Swap_Int4(std::int32_t* value);

// Reverses the four bytes of the float; returns `value`.
float* Swap_Float4(float* value);
