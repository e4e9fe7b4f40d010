#include "platform/list_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace platform {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Linear-time glob with one back-tracking point per '*'.
bool Glob(std::string_view name, std::string_view pattern)
{
    std::size_t n = 0, p = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool Less_NoCase(const std::string& a, const std::string& b)
{
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(Lower(a[i]));
        unsigned char y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

}  // namespace

bool Wildcard_Match(std::string_view name, std::string_view pattern)
{
    if (Glob(name, pattern)) return true;
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           Glob(name, pattern.substr(0, pattern.size() - 2));
}

std::vector<std::string> List_Files(const std::string& folder, std::string_view pattern,
                                    const List_Options& options, std::string* error)
{
    // Read with the POSIX calls: the library's folder iterator ends
    // the process when it runs out of memory, where this throws.
    std::vector<std::string> names, others;
    if (error) error->clear();
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
    int fault = dir ? 0 : errno;
    while (dir) {
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (!entry) {
            fault = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (options.skip_dot_names && name[0] == '.') continue;
        if (!Wildcard_Match(name, pattern)) continue;
        if (options.skip_folders || options.regular_files_only) {
            // A link counts as what it leads to; one leading nowhere is not a regular file.
            mode_t kind = DTTOIF(entry->d_type);
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                struct stat st {};
                kind = fstatat(dirfd(dir.get()), entry->d_name, &st, 0) == 0 ? st.st_mode : 0;
            }
            if (options.skip_folders && S_ISDIR(kind)) continue;
            if (options.regular_files_only && !S_ISREG(kind)) {
                others.emplace_back(name);
                continue;
            }
        }
        names.emplace_back(name);
    }
    if (fault != 0) {
        if (error) *error = "cannot list folder " + folder + ": " + std::strerror(fault);
        names.clear();
        others.clear();
    }
    std::sort(names.begin(), names.end(), Less_NoCase);
    std::sort(others.begin(), others.end(), Less_NoCase);
    if (options.not_regular) options.not_regular->insert(options.not_regular->end(), others.begin(), others.end());
    return names;
}

}  // namespace platform
