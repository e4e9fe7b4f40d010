#include "platform/list_files.h"

#include <algorithm>
#include <filesystem>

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
    namespace fs = std::filesystem;
    std::vector<std::string> names, others;
    if (error) error->clear();
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (options.skip_dot_names && !name.empty() && name[0] == '.') continue;
        if (!Wildcard_Match(name, pattern)) continue;
        std::error_code kind;
        if (options.skip_folders && it->is_directory(kind)) continue;
        if (options.regular_files_only && !it->is_regular_file(kind)) {
            others.push_back(std::move(name));
            continue;
        }
        names.push_back(std::move(name));
    }
    if (ec) {
        if (error) *error = "cannot list folder " + folder + ": " + ec.message();
        names.clear();
        others.clear();
    }
    std::sort(names.begin(), names.end(), Less_NoCase);
    std::sort(others.begin(), others.end(), Less_NoCase);
    if (options.not_regular) options.not_regular->insert(options.not_regular->end(), others.begin(), others.end());
    return names;
}

}  // namespace platform
