#include "platform/busy_wait.h"

#include <chrono>
#include <thread>

void Busy_Wait(int units)
{
    if (units <= 0) return;
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(units) * 1000000 / 1024));
}
