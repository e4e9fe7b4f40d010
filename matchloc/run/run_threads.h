// The thread team of a scan, started before OpenMP is asked for it. OpenMP
// ends the whole process when it cannot start a thread or allocate for one
// (an address-space limit such as `ulimit -v`, a limit on processes), with
// its own words and none in the run's log or its line on standard error; so
// a run sizes each team to what can start and leaves room for its work.
#pragma once

// Whether this process has a limit on its address space: RLIMIT_AS, as
// `ulimit -v` or a batch scheduler's memory limit sets it, or RLIMIT_DATA
// (`ulimit -d`), which Linux counts over the heap and every writable
// private mapping, thread stacks included.
bool Address_Space_Limited();

// Under an address-space limit, keeps the allocator from reserving an area
// for each thread that allocates (64 MiB of address space each, which the
// limit counts though nothing is stored there): the threads share one, so
// what a run maps follows what it stores. Nothing without a limit.
void Fit_Allocator_To_Address_Space();

// Address space a scan's team leaves free beyond the scan's own buffers:
// for OpenMP's tasks and the allocator's growth while the team works.
inline constexpr double kTeam_Working_Room = 32.0 * 1024 * 1024;

// The most threads, from 1 to `wanted`, that can form a team now while
// `keep_free` bytes of address space stay free for their work. Each of the
// wanted threads is started once with the stack OpenMP gives its threads,
// beside a reservation of `keep_free` bytes; then OpenMP's team of as many
// as started is formed into the room they leave, so a parallel region of
// no more threads starts no new one. 1 when not even the reservation fits
// (the work then runs on the calling thread alone, where a shortage is an
// exception, not the end of the process). `wanted` unchanged without an
// address-space limit (the probe, which waits for each thread to run and
// end, would cost milliseconds a window on a busy host for nothing),
// inside a parallel region, and for `wanted` below 2.
int Start_Thread_Team(int wanted, double keep_free);
