// The one pseudo-random source of the system. Its generator is that of the
// common C runtime rand() (state s -> s*214013 + 2531011 mod 2^32, value bits
// 16..30 of s), starting from state 1 in every thread and never reseeded, so
// two runs over the same data draw the same numbers.
#pragma once

// a + r*(b - a)/32768 with r the next value 0..32767 of this thread's
// generator: a value in [a, b).
double Random_Uniform(double a, double b);
