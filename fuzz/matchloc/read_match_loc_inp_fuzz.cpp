// Reads arbitrary bytes as a detection parameter file, then checks the
// settings a run derives from what reads. A refusal must name the file (or
// the setting), stay short and hold no control bytes; a record read must
// keep the reader's bounds.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "matchloc/read_match_loc_inp.h"
#include "matchloc/run/run_settings.h"

namespace {

// One file, rewritten for every input and removed at exit.
struct Input_File {
    std::string path;
    Input_File()
    {
        char name[] = "/tmp/match_loc_inp_fuzz_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        path = name;
    }
    ~Input_File() { unlink(path.c_str()); }
};

const std::string& Input_Path()
{
    static const Input_File file;
    return file.path;
}

void Check_Message(const std::string& message, std::size_t most)
{
    if (message.empty() || message.size() > most) std::abort();
    for (char c : message)
        if (static_cast<unsigned char>(c) < 0x20) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = Input_Path();
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    close(fd);

    MatchLocParams p;
    std::string error;
    if (!ReadMatchLocInp(path, &p, &error)) {
        if (error.rfind(path + ": ", 0) != 0) std::abort();
        Check_Message(error, path.size() + 700);
        return 0;
    }
    if (p.pline.size() > 20 || p.sampl_rate < 1) std::abort();
    for (const std::string* text : {&p.path_templ, &p.path_cont, &p.path_out, &p.velmod_1D, &p.f_naming})
        if (text->size() > 4097) std::abort();

    // What the single-file scan checks, and what CMatchLoc::Run does with
    // the record, before anything is loaded.
    if (!Check_Template_On_File_Settings(p, &error)) Check_Message(error, 700);
    if (!Fix_Correlation_Length(&p, &error)) {
        Check_Message(error, 700);
        return 0;
    }
    p.f_naming_code = File_Naming_Code(p.f_naming);
    if (!Check_Run_Settings(p, &error)) Check_Message(error, 700);
    return 0;
}
