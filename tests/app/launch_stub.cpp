// Child of the launcher tests: writes argc and each argv element, each
// ended by a NUL, to "$QUORVEL_STUB_OUT/<pid>.argv", and exits with the
// argument count so the parent can see its status; says "stub <argc>" on
// standard error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* dir = std::getenv("QUORVEL_STUB_OUT");
    if (!dir) return 100;
    const std::string path = std::string(dir) + "/" + std::to_string(getpid()) + ".argv";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 101;
    std::fprintf(f, "%d", argc);
    std::fputc('\0', f);
    for (int i = 0; i < argc; ++i) {
        std::fputs(argv[i], f);
        std::fputc('\0', f);
    }
    std::fprintf(stderr, "stub %d\n", argc);
    return std::fclose(f) == 0 ? argc : 102;
}
