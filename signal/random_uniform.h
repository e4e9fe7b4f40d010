// The program's one pseudo-random generator: that of the common C
// runtime rand() (state s -> s*214013 + 2531011 mod 2^32, value bits 16..30
// of s), starting from state 1.
#pragma once

#include <cstdint>

// One sequence of the generator. Work whose draws must not depend on which
// thread makes them (a detection run, whose catalogue is replayed by any
// thread of its team) owns a stream and starts it afresh.
class Random_Stream {
public:
    explicit Random_Stream(std::uint32_t state = 1) : state_(state) {}
    // a + r*(b - a)/32768 with r the stream's next value 0..32767: a value
    // in [a, b).
    double Uniform(double a, double b)
    {
        state_ = state_ * 214013u + 2531011u;
        const int r = static_cast<int>((state_ >> 16) & 0x7fffu);
        return a + r * (b - a) / 32768;
    }

private:
    std::uint32_t state_;
};

// Uniform of this thread's own stream (from state 1 in every thread, never
// reseeded).
double Random_Uniform(double a, double b);
