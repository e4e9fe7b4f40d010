// Message templates and code names: found once per process in the message
// file along the search path; without it "Error code N." and the decimal
// code.
//
// A file that cannot be loaded is reported once, before the first message
// the library prints: a program that prints no message (printing off for
// every type) sees no report either.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "numlib/core/error_context.h"
#include "numlib/core/format.h"
#include "numlib/core/message_file.h"
#include "numlib/core/nml_storage.h"

namespace nml::detail {
namespace {

constexpr const char* kFileName = "nmlerr.bin";
constexpr const char* kDefaultList = ".;$LIB;/lib;c:/lib";

enum class LoadState { NotTried, Failed, Loaded };

LoadState g_state = LoadState::NotTried;
MessageFile g_file;
int g_load_once = 0;

// The failure report of the load, kept until a message is printed; under
// Message_Lock().
std::string g_report;

// The last block read, under Message_Lock(); each thread's texts handed out.
bool g_cached = false;
int g_cached_code = 0;
std::string g_cached_text, g_cached_name;
thread_local std::string t_text, t_name;

int Open_Along(const std::string& list)
{
    std::istringstream entries(list);
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        if (!entry.empty() && entry[0] == '$') {
            const char* value = std::getenv(entry.c_str() + 1);
            if (value == nullptr) continue;
            entry = value;
        }
        if (entry.empty()) continue;
        const std::string path = entry + "/" + kFileName;
        struct stat status;
        if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) return fd;
    }
    return -1;
}

void l_err_message_file_load()
{
    SharedOptions& c = Options();
    std::string list = kDefaultList;
    if (c.search_path_set) {
        list = c.search_path;
    } else if (const char* env = std::getenv("NMLERRPATH"); env != nullptr) {
        list = env;
    }
    c.search_path = list;
    std::string reason = "File not found";
    const int fd = Open_Along(list);
    if (fd >= 0 && g_file.Load(fd, &reason)) {
        g_state = LoadState::Loaded;
        return;
    }
    // Reported once (loading is tried once per process), when a message is
    // printed.
    g_report = Format("Error in reading %s\n%s.\n", kFileName, reason.c_str());
    g_state = LoadState::Failed;
}

enum class Lookup { Found, Fallback, Failed };

// Loads the file at the first lookup. Called with Message_Lock() held.
void Load_Once()
{
    Options().file_name = kFileName;
    if (g_load_once == 0) {
        l_err_message_file_load();
        g_load_once = 1;
    }
}

// The block of code into the cache. Failed (with the failure text) when the
// block cannot be read: the file counts as missing from then on.
// Called with Message_Lock() held.
Lookup Load_Block(int code, std::string* failure)
{
    Load_Once();
    if (g_state != LoadState::Loaded) return Lookup::Fallback;
    if (g_cached && g_cached_code == code) return Lookup::Found;
    const int index = g_file.Index(code);
    if (index < 0) return Lookup::Fallback;
    std::string reason;
    g_cached = g_file.Read(index, &g_cached_text, &g_cached_name, &reason);
    if (!g_cached) {
        g_state = LoadState::Failed;
        *failure = Format("Error in reading %s for error message %d.\n%s.\n", kFileName, code, reason.c_str());
        return Lookup::Failed;
    }
    g_cached_code = code;
    return Lookup::Found;
}

}  // namespace

const char* Message_Text(int code)
{
    std::string failure;
    const std::lock_guard<std::mutex> lock(Message_Lock());
    switch (Load_Block(code, &failure)) {
        case Lookup::Found: t_text = g_cached_text; break;
        case Lookup::Failed: t_text = failure; break;
        case Lookup::Fallback: t_text = Format("Error code %ld.", static_cast<long>(code)); break;
    }
    return t_text.c_str();
}

const char* Code_Name(int code)
{
    std::string failure;
    const std::lock_guard<std::mutex> lock(Message_Lock());
    if (Load_Block(code, &failure) == Lookup::Found) {
        t_name = g_cached_name;
    } else {
        t_name = Format("%ld", static_cast<long>(code));
    }
    return t_name.c_str();
}

void Report_Message_File()
{
    const std::lock_guard<std::mutex> lock(Message_Lock());
    // The printer's lookups would load it; the report must come first.
    Load_Once();
    if (g_report.empty()) return;
    std::fputs(g_report.c_str(), stderr);
    std::fflush(stderr);
    g_report.clear();
}

void Forget_Message_File()
{
    const std::lock_guard<std::mutex> lock(Message_Lock());
    g_report.clear();
    g_state = LoadState::NotTried;
    g_load_once = 0;
    g_cached = false;
    SharedOptions& c = Options();
    c.search_path_set = false;
    c.search_path.clear();
}

}  // namespace nml::detail
