// The few fields of a thread's stat file (/proc/<pid>/task/<tid>/stat, or
// /proc/<pid>/stat) that tell whether it wants a CPU and which one: the
// kernel keeps a runnable thread on one CPU's run queue and shows that CPU.
// The command name in parentheses is set by the thread itself and may hold
// anything, spaces and parentheses included: the fields are counted from the
// last ')'.
#pragma once

#include <string_view>

namespace platform {

struct Task_Stat {
    char state = 0;        // 'R' while running or ready to run; 'S', 'D', 'Z', ... otherwise
    long num_threads = 0;  // threads of its process
    int cpu = -1;          // the CPU it runs on, waits for, or last ran on
};

// Reads `text` (a stat file's contents) into *out. Returns false, leaving
// *out as it was, when the text lacks the ')' that ends the name, a state
// of one letter, or a thread count or CPU number that is a plain decimal
// within range.
bool Read_Task_Stat(std::string_view text, Task_Stat* out);

}  // namespace platform
