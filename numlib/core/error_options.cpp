// nml_error_options and nml_e1pos: the user's control of printing,
// stopping, tracebacks, printers, the message-file path and signal trapping.
#include <cstdio>

#include "numlib/core/entry_frame.h"
#include "numlib/core/error_context.h"
#include "numlib/core/nml_storage.h"
#include "numlib/core/option_reader.h"

namespace nml::detail {
namespace {

// Types 1 to 7 can be changed through options; 0 and 8 cannot.
int l_err_check_type(int type, int low)
{
    if (type < low || type > 7) {
        nml_err_param_int(1, low);
        nml_err_param_int(2, 7);
        nml_err_param_int(3, type);
        nml_err_param_string(1, "type");
        nml_err_post(NML_TERMINAL, 132);
        return 0;
    }
    return 1;
}

// A per-type flag: set from an int value or read into an int pointer.
void Set_Flag(OptionReader& in, std::array<std::atomic<signed char>, kTypeCount>& flags)
{
    const int type = in.Int();
    const int value = in.Int();
    if (l_err_check_type(type, 1) != 0) flags[static_cast<std::size_t>(type)] = static_cast<signed char>(value);
}

void Get_Flag(OptionReader& in, const std::array<std::atomic<signed char>, kTypeCount>& flags)
{
    const int type = in.Int();
    auto* value = static_cast<int*>(in.Pointer());
    if (l_err_check_type(type, 1) != 0 && value != nullptr) *value = flags[static_cast<std::size_t>(type)];
}

void Set_Print_Mode(SharedOptions& c, int mode)
{
    if (mode == NML_PRINT_MESSAGE_BOX) {
        c.printer = l_err_print_message_box;
    } else if (mode == NML_PRINT_CONSOLE) {
        c.printer = l_err_print_console;
    } else {
        mode = NML_PRINT_STDERR;
        c.printer = l_err_print_stderr;
    }
    c.print_mode = mode;
}

void l_err_options_parse(OptionReader& in)
{
    SharedOptions& c = Options();
    for (int code = in.Next_Code(); code != 0; code = in.Next_Code()) {
        switch (code) {
            case NML_SET_PRINT: Set_Flag(in, c.print); break;
            case NML_GET_PRINT: Get_Flag(in, c.print); break;
            case NML_SET_STOP: Set_Flag(in, c.stop); break;
            case NML_GET_STOP: Get_Flag(in, c.stop); break;
            case NML_GET_TRACEBACK: Get_Flag(in, c.traceback); break;
            case NML_SET_TRACEBACK: Set_Flag(in, c.traceback); break;
            case NML_ERROR_STREAM: {
                // NULL brings standard error back rather than a stream
                // that would crash the next print.
                FILE* stream = static_cast<FILE*>(in.Pointer());
                if (stream == nullptr) stream = stderr;
                nml_unit_stream(-3, &stream);
                break;
            }
            case NML_ERROR_PRINTER: {
                const auto printer = in.Function_Pointer<nml_err_printer>();
                c.printer = printer != nullptr ? printer : l_err_print_stderr;
                break;
            }
            case NML_ERROR_PATH: {
                const auto* path = static_cast<const char*>(in.Pointer());
                const std::lock_guard<std::mutex> lock(Message_Lock());
                c.search_path_set = path != nullptr;
                c.search_path = path != nullptr ? path : "";
                break;
            }
            case NML_ERROR_FILE: {
                const auto* name = static_cast<const char*>(in.Pointer());
                const std::lock_guard<std::mutex> lock(Message_Lock());
                c.file_name = name != nullptr ? name : "";
                break;
            }
            case NML_GET_ERROR_STREAM: {
                auto** stream = static_cast<FILE**>(in.Pointer());
                if (stream != nullptr) nml_unit_stream(3, stream);
                break;
            }
            case NML_FULL_TRACEBACK: c.full_traceback = in.Int(); break;
            case NML_GET_PRINT_MODE: {
                auto* mode = static_cast<int*>(in.Pointer());
                if (mode != nullptr) *mode = c.print_mode;
                break;
            }
            case NML_SET_PRINT_MODE: Set_Print_Mode(c, in.Int()); break;
            case NML_SIGNAL_TRAPPING: Set_Signal_Trapping(in.Int()); break;
            default: in.Unknown(); return;
        }
    }
}

}  // namespace
}  // namespace nml::detail

using namespace nml::detail;

extern "C" {

void nml_error_options(int code, ...)
{
    std::va_list args;
    va_start(args, code);
    Entry_Frame("nml_error_options", [&] {
        OptionReader in(code, &args, 1);
        l_err_options_parse(in);
    });
    va_end(args);
}

void nml_e1pos(int type, int* print, int* stop)
{
    SharedOptions& c = Options();
    if (type < -8 || type > 8) {
        nml_err_push_name("nml_e1pos");
        nml_err_param_int(1, -8);
        nml_err_param_int(2, 8);
        nml_err_param_int(3, type);
        nml_err_param_string(1, "type");
        nml_err_post(NML_TERMINAL, 132);
        nml_err_pop_name("nml_e1pos");
        return;
    }
    if (type == 0) {
        for (std::size_t t = 1; t <= 7; ++t) {
            if (*print >= 0) c.print[t] = static_cast<signed char>(*print);
            if (*stop >= 0) c.stop[t] = static_cast<signed char>(*stop);
        }
    } else if (type > 0) {
        const auto t = static_cast<std::size_t>(type);
        if (*print > 0) c.print[t] = static_cast<signed char>(*print);
        if (*stop > 0) c.stop[t] = static_cast<signed char>(*stop);
    } else {
        const auto t = static_cast<std::size_t>(-type);
        *print = c.print[t];
        *stop = c.stop[t];
    }
}

}  // extern "C"
