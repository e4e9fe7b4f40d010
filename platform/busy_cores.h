// How many of this process's cores other processes keep busy right now, so
// that a thread team can leave them out: a thread that shares a core with a
// busy neighbour runs at half speed, and a team waits for its slowest member.
#pragma once

namespace platform {

// This process's cores (its CPU affinity) less the threads of other processes
// that are ready to run, the fewest seen over a few samples a fraction of a
// millisecond apart (a task that runs only briefly is not a busy neighbour).
// 0 when the system does not say.
int Cores_Not_Busy_Elsewhere();

// The number of runnable threads of other processes from the system-wide count
// of runnable threads (the "procs_running" line of /proc/stat) and the states
// of this process's own threads ("R" while runnable): never below 0.
int Runnable_Elsewhere(int procs_running, int own_running);

}  // namespace platform
