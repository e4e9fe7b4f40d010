// Any bytes as a thread's stat file: never a crash or an out-of-range field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/task_stat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::Task_Stat stat;
    if (platform::Read_Task_Stat(std::string_view(reinterpret_cast<const char*>(data), size), &stat) &&
        (stat.cpu < 0 || stat.num_threads < 0 || stat.state == 0))
        std::abort();
    return 0;
}
