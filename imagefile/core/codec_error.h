// Errors inside a codec travel as exceptions carrying the result code (and a
// format's own detail code); each public operation turns them back into its
// result.
#pragma once

#include <exception>
#include <new>

#include "imagefile/core/image_errors.h"

struct CodecError {
    int code;        // an ImageError
    int detail = 0;  // the format's detail code, 0 when it has none
};

[[noreturn]] inline void Fail(int code, int detail = 0) { throw CodecError{code, detail}; }

// Runs `body` (which returns the result) and turns what it throws into a
// result; *detail (when given) receives a CodecError's detail.
template <class Body>
int Run_Guarded(Body&& body, int* detail = nullptr)
{
    try {
        return body();
    } catch (const CodecError& e) {
        if (detail && e.detail) *detail = e.detail;
        return e.code;
    } catch (const std::bad_alloc&) {
        return IMG_NO_MEMORY;
    } catch (const std::exception&) {
        return IMG_BAD_ARGUMENT;
    }
}
