// OMP_NUM_THREADS values the OpenMP runtime rejects, taken as unset before
// it sees them. libgomp reads its variables in its library constructor,
// before main, and writes a warning on standard error for a value it
// cannot read (0, "abc", "4,abc"), where a completed run must write
// nothing. A function of the executable's .preinit_array runs before any
// shared library's constructor (as sanitizer runtimes' do): it hides such a
// value from the runtime, and once the libraries are set up it is put back,
// so the programs this one starts see the environment as it was given and
// judge it themselves. Linking Omp_Num_Threads_Taken_As_Unset (a run's log
// names the value) brings both steps into the program.
#pragma once

namespace platform {

// Whether libgomp takes `value` as OMP_NUM_THREADS: a comma-separated
// list of counts, each with blanks (C isspace) around it, read by strtoul
// in base 10 (an optional sign, digits up to ULONG_MAX) and taken when the
// result, a '-' negating it modulo 2^64, lies from 1 to 2^63 - 1: as
// libgomp 12 reads it, "-18446744073709551614" is 2. Null is unset, not a
// value, and false.
bool Omp_Num_Threads_Valid(const char* value);

// The value of OMP_NUM_THREADS the OpenMP runtime of this process was kept
// from seeing; null when none was.
const char* Omp_Num_Threads_Taken_As_Unset();

// The start-up step on a null-ended environment `envp` ("NAME=value"
// entries): when the first OMP_NUM_THREADS entry (the one getenv finds)
// holds a value Omp_Num_Threads_Valid rejects, removes every
// OMP_NUM_THREADS entry from the array, keeping the others in order, and
// returns that value (a pointer into its entry, whose text is not
// touched); otherwise changes nothing and returns null.
const char* Hide_Rejected_Omp_Num_Threads(char** envp);

}  // namespace platform
