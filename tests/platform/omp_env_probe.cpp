// A plain OpenMP program, without the start-up step of ours: what the
// OpenMP runtime alone writes on standard error for the environment it is
// started with is the verdict the tests hold our reading against.
#include <omp.h>

#include <cstdio>

int main()
{
    std::printf("%d\n", omp_get_max_threads());
    return 0;
}
