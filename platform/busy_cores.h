// How many of this process's cores other processes keep busy right now, so
// that a thread team can leave them out: a thread that shares a core with a
// busy neighbour runs at half speed, and a team waits for its slowest member.
// Only load on the CPUs this process may run on counts: a job bound to a few
// CPUs of a busy host (taskset, a batch scheduler's binding, a container's
// cpuset) keeps all of them while they are free. The kernel shows for every
// thread whether it is ready to run and on which CPU's run queue; threads of
// this process are never neighbours (its own team spins while it waits),
// threads of every other process are, its children and other runs of ours
// included. Processes that /proc does not show (outside this PID namespace,
// or hidden from this user) are not seen.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The CPUs the calling thread may run on (its affinity) less those that a
// thread of another process is ready to run on, the fewest busy seen over a
// few samples a fraction of a millisecond apart (a task that runs only
// briefly is not a busy neighbour); never below 1. 0 when the kernel does
// not say (no readable /proc, or the affinity cannot be read). Costs a read
// of /proc/stat and of this process's thread states when nothing else on
// the host is ready to run, otherwise a read of every thread's stat file
// (several microseconds each), cut short after 20 ms of CPU time on hosts
// of thousands of threads.
int Cores_Not_Busy_Elsewhere();

// The same for the CPUs `cpus` (CPU numbers; repeats, negative ones and
// ones beyond 2^18 are passed over) with the process table of the folder
// `proc` laid out as /proc is: "self" naming this process, "stat" with its
// procs_running line, <pid>/stat and <pid>/task/<tid>/stat. 0 when `cpus`
// holds no CPU or the table does not say.
int Cores_Not_Busy_Elsewhere(const std::vector<int>& cpus, const std::string& proc);

}  // namespace platform
