#include "earth/plot_var0d.h"

void ZQ_Var0D::SetAttributes(const char* new_name, const char* new_unit, int new_kind, double new_min,
                             double new_max, double new_scale, int new_log_mode, int new_flags)
{
    unit = new_unit ? new_unit : "";
    kind = static_cast<std::int16_t>(new_kind);
    min = new_min;
    max = new_max;
    scale = new_scale;
    log_mode = static_cast<std::int16_t>(new_log_mode);
    flags = new_flags;
    const char* prefix = log_mode == 1 ? "log, " : log_mode == 2 ? "ln, " : "";
    name = std::string(prefix) + (new_name ? new_name : "");
}
