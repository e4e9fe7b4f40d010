#include "signal/paths.h"

#include <unistd.h>

#include "platform/regular_file.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string Path_Folder(std::string_view path)
{
    std::size_t at = path.find_last_of("/\\");
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string Path_Ext(std::string_view path)
{
    std::size_t at = path.rfind('.');
    if (at == std::string_view::npos || at == 0) return std::string();
    return std::string(path.substr(at + 1));
}

std::string Path_Title(std::string_view path, int strip)
{
    std::size_t at = path.find_last_of("/\\");
    std::string_view name = at == std::string_view::npos ? path : path.substr(at + 1);
    if (strip) name = name.substr(0, name.rfind('.'));
    return std::string(name);
}

int Ends_With_NoCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size()) return 0;
    std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (Lower(tail[i]) != Lower(suffix[i])) return 0;
    return 1;
}

int File_Exists(const std::string& path)
{
    const int fd = platform::Open_Regular_File(path);
    if (fd < 0) return 0;
    ::close(fd);
    return 1;
}
