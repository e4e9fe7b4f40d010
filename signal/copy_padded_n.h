// Fixed-width, blank-padded copies of short texts into character cells.
#pragma once

// Writes the first min(n, len) characters of `text` (fewer when `text` ends
// sooner) into `field`, fills it with blanks up to `len` characters and puts
// the terminator at index len, so `field` must hold len + 1 characters.
// Returns `field`; null, writing nothing, when `field` or `text` is null,
// len < 1 or n <= 0.
char* Copy_Padded_N(char* field, int len, const char* text, int n);
