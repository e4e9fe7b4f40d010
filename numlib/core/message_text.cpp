// Message templates and code names of error codes.
#include "numlib/core/error_context.h"
#include "numlib/core/format.h"

namespace nml::detail {
namespace {
std::string g_text;
std::string g_name;
}  // namespace

const char* Message_Text(int code)
{
    g_text = Format("Error code %ld.", static_cast<long>(code));
    return g_text.c_str();
}

const char* Code_Name(int code)
{
    g_name = Format("%ld", static_cast<long>(code));
    return g_name.c_str();
}

}  // namespace nml::detail
