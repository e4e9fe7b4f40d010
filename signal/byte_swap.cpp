#include "signal/byte_swap.h"

#include <algorithm>
#include <cstring>

namespace {

// Through a byte copy, so a float's bits are never reinterpreted in place.
template <class T>
void Reverse_Bytes(T* value)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, value, sizeof(T));
    std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(value, bytes, sizeof(T));
}

}  // namespace

void Swap_Bytes2(std::int16_t* value) { Reverse_Bytes(value); }
void Swap_Bytes2(std::uint16_t* value) { Reverse_Bytes(value); }
void Swap_Bytes4(std::int32_t* value) { Reverse_Bytes(value); }
void Swap_Bytes4(std::uint32_t* value) { Reverse_Bytes(value); }
void Swap_Int4(std::int32_t* value) { Reverse_Bytes(value); }

float* Swap_Float4(float* value)
{
    Reverse_Bytes(value);
    return value;
}
