#include "signal/copy_padded_n.h"

#include <cstring>

char* Copy_Padded_N(char* field, int len, const char* text, int n)
{
    if (field == nullptr || text == nullptr || len < 1 || n <= 0) return nullptr;
    // strnlen: never read past the text's terminator when n exceeds its length.
    std::size_t count = strnlen(text, static_cast<std::size_t>(n < len ? n : len));
    std::memcpy(field, text, count);
    std::memset(field + count, ' ', static_cast<std::size_t>(len) - count);
    field[len] = '\0';
    return field;
}
