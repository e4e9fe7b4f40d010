// The error printers and the traceback.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "numlib/core/error_context.h"
#include "numlib/core/format.h"
#include "numlib/core/nml_storage.h"

namespace nml::detail {
namespace {

constexpr std::array<const char*, kTypeCount> kTypeNames{
    "INTERNAL", "NOTE    ", "ALERT   ", "WARNING ", "FATAL   ",
    "TERMINAL", "WARNING_IMMEDIATE", "FATAL_IMMEDIATE", "INTERNAL"};

constexpr int kLineWidth = 78;
constexpr std::string_view kPrefix = "***         ";

const char* Type_Name(int type)
{
    return type >= 0 && type < kTypeCount ? kTypeNames[static_cast<std::size_t>(type)] : "";
}

// The public routine through which user level was left: the record just
// above the nearest user-level record below the top.
const char* Public_Routine(const ErrorContext& c)
{
    int i = c.top;
    while (i > 0 && c.stack[static_cast<std::size_t>(i)].user_level == 0) --i;
    if (i < c.top) ++i;
    return c.stack[static_cast<std::size_t>(i)].name;
}

std::string Header(int type, int code, const char* newline)
{
    const ErrorContext& c = Context();
    if (type < 5) {
        return Format("%s*** %s Error %s from %s.  ", newline, Type_Name(type), Code_Name(code),
                      Public_Routine(c));
    }
    return Format("%s*** %s Error from %s.  ", newline, Type_Name(type), Public_Routine(c));
}

// Lays the header and message out in lines of under 78 columns, later
// lines behind the prefix and a blank.
void Print_Wrapped(FILE* out, int type, int code, const char* message, const char* newline)
{
    const std::string header = Header(type, code, newline);
    const std::string nl = newline;
    std::fputs(header.c_str(), out);
    std::size_t column = header.size();
    if (column >= kLineWidth) {
        std::fprintf(out, "%s%s ", nl.c_str(), std::string(kPrefix).c_str());
        column = kPrefix.size();
    }
    std::string rest = message;
    for (;;) {
        bool fits = rest.size() + column < kLineWidth;
        std::size_t piece = rest.size();
        if (!fits) {
            const std::size_t room = kLineWidth - column;
            // A blank at 0 is the separator of a continuation: no break point.
            const std::size_t window = std::min(room, rest.size());
            const std::size_t blank = window > 1 ? rest.rfind(' ', window - 1) : std::string::npos;
            if (blank == std::string::npos || blank == 0) {
                if (column != kPrefix.size()) {
                    std::fprintf(out, "%s%s ", nl.c_str(), std::string(kPrefix).c_str());
                    column = kPrefix.size();
                    continue;
                }
                // A word longer than a line: break it where the line ends.
                piece = std::max<std::size_t>(1, kLineWidth - 1 - column);
                rest.insert(piece, 1, ' ');
            } else {
                piece = blank;
            }
        }
        const std::size_t newline_at = rest.find('\n');
        if (newline_at != std::string::npos && newline_at < piece) {
            piece = newline_at;
            fits = false;
        }
        std::fwrite(rest.data(), 1, piece, out);
        std::fputs(nl.c_str(), out);
        if (fits) break;
        rest.erase(0, piece);
        if (!rest.empty() && rest[0] == '\n') rest[0] = ' ';
        std::fputs(std::string(kPrefix).c_str(), out);
        column = kPrefix.size();
    }
    std::fputs(nl.c_str(), out);
    std::fflush(out);
}

}  // namespace

FILE* Error_Stream()
{
    FILE* stream = nullptr;
    nml_unit_stream(3, &stream);
    return stream != nullptr ? stream : stderr;
}

void Print_Traceback()
{
    const ErrorContext& c = Context();
    FILE* out = Error_Stream();
    std::fputs("Here is a traceback of the calls in reverse order.\n"
               "  Error Type        Error Code              Routine\n"
               "  ----------        ----------              -------\n",
               out);
    const RoutineRec* pending = nullptr;
    for (int i = c.top; i >= 0; --i) {
        const RoutineRec& p = c.stack[static_cast<std::size_t>(i)];
        if (p.type != 0) pending = &p;
        const bool shown = i == 0 || c.stack[static_cast<std::size_t>(i - 1)].user_level != 0 ||
                           Options().full_traceback != 0;
        if (!shown) continue;
        if (pending == nullptr || p.user_level != 0) {
            std::fprintf(out, " %5s%-9s   %-25s %s\n", "", "", "", p.name);
        } else {
            std::fprintf(out, " %5s%-9s   %-25s %s\n", "NML_", Type_Name(pending->type),
                         Code_Name(pending->code), p.name);
        }
        pending = nullptr;
    }
    std::fflush(out);
}

}  // namespace nml::detail

using namespace nml::detail;

extern "C" void l_err_print_stderr(int type, int code, const char*, char* message)
{
    if (message == nullptr || message[0] == '\0') return;
    Print_Wrapped(Error_Stream(), type, code, message, "\n");
}

extern "C" void l_err_print_console(int type, int code, const char*, char* message)
{
    if (message == nullptr || message[0] == '\0') return;
    Print_Wrapped(stderr, type, code, message, "\r\n");
}

// Without message boxes the text goes to the standard error stream.
extern "C" void l_err_print_message_box(int type, int code, const char*, char* message)
{
    if (message == nullptr || message[0] == '\0') return;
    std::string name = Type_Name(type);
    name.resize(std::min(name.size(), name.find(' ')));
    const char* routine = Public_Routine(Context());
    const std::string text = type < 5 ? Format("%s Error %s from %s.  %s", name.c_str(), Code_Name(code), routine, message)
                                      : Format("%s Error from %s.  %s", name.c_str(), routine, message);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}
