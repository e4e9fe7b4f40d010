#include "platform/task_stat.h"

#include <charconv>
#include <climits>

namespace platform {

namespace {

// Fields after the name: the state is field 3 of the file, the thread count
// field 20, the CPU field 39.
constexpr int kStateField = 3;
constexpr int kThreadsField = 20;
constexpr int kCpuField = 39;

// The decimal in `field` when it is one whole and fits a long.
bool Decimal(std::string_view field, long* value)
{
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, *value);
    return error == std::errc() && stop == end;
}

}  // namespace

bool Read_Task_Stat(std::string_view text, Task_Stat* out)
{
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos) return false;
    Task_Stat stat;
    std::size_t at = close + 1;
    // One field per pass and never past the last wanted one: bounded by both.
    for (int field = kStateField; field <= kCpuField && at < text.size(); ++field) {
        while (at < text.size() && text[at] == ' ') ++at;
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
        const std::string_view value = text.substr(at, end - at);
        if (value.empty()) return false;
        long number = 0;
        if (field == kStateField) {
            const char c = value[0];
            if (value.size() != 1 || !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
            stat.state = value[0];
        } else if (field == kThreadsField) {
            if (!Decimal(value, &number) || number < 0) return false;
            stat.num_threads = number;
        } else if (field == kCpuField) {
            if (!Decimal(value, &number) || number < 0 || number > INT_MAX) return false;
            stat.cpu = static_cast<int>(number);
            *out = stat;
            return true;
        }
        at = end;
    }
    return false;
}

}  // namespace platform
