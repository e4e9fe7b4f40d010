#include "imagefile/core/format_lock.h"

std::recursive_mutex& Format_Lock(ImageFormat format)
{
    static std::recursive_mutex locks[6];
    return locks[static_cast<int>(format)];
}
