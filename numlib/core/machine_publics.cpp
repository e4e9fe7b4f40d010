// Public functions over the machine-constant tables and the constant table.
#include "numlib/core/nml_machine.h"

#include "numlib/core/entry_frame.h"
#include "numlib/core/machine_tables.h"
#include "numlib/core/post_error.h"
#include "numlib/core/units.h"

using namespace nml::detail;

// The machine constants read no caller memory: no signal trap. The
// constant table reads the caller's texts: trapped.
extern "C" double nml_d_machine(int n)
{
    return Untrapped_Frame("nml_d_machine", 0.0, [&] {
        double v = 0.0;
        l_machine_d(n, &v);
        return v;
    });
}

extern "C" float nml_f_machine(int n)
{
    return Untrapped_Frame("nml_f_machine", 0.0f, [&] {
        float v = 0.0f;
        l_machine_f(n, &v);
        return v;
    });
}

extern "C" int nml_i_machine(int n)
{
    return Untrapped_Frame("nml_i_machine", 0, [&] {
        int v = 0;
        l_machine_i(n, &v);
        return v;
    });
}

extern "C" float nml_f_constant(const char* name, const char* unit)
{
    return Entry_Frame("nml_f_constant", kFloatMachine[5], [&] {
        float v = kFloatMachine[5];
        if (Given(name, "name")) l_constant(name, unit, &v);
        return v;
    });
}
