#include "signal/random_uniform.h"

double Random_Uniform(double a, double b)
{
    thread_local Random_Stream stream;
    return stream.Uniform(a, b);
}
