#include "matchloc/similarity/dt_cc_options.h"

#include "signal/line_reader.h"

DtCCOptions* Init_DtCCOptions(DtCCOptions* out)
{
    *out = DtCCOptions{};
    return out;
}

int Read_Cc2DtInp(const std::string& path, DtCCOptions* out, std::string* error)
{
    ZQ_LineReader reader;
    Text_File* file = reader.Open(path);
    if (!file) {
        if (error) *error = reader.Error();
        return 0;
    }
    const DtCCOptions def;
    DtCCOptions o = def;
    float* const floats[] = {&o.t_shift, &o.t_bP, &o.t_aP, &o.t_bS, &o.t_aS,
                             &o.F_Low,   &o.F_High, &o.ccmi, &o.maxDistSR, &o.maxDistSep};
    const float float_defs[] = {def.t_shift, def.t_bP, def.t_aP, def.t_bS, def.t_aS,
                                def.F_Low,   def.F_High, def.ccmi, def.maxDistSR, def.maxDistSep};
    std::int32_t* const ints[] = {&o.maxNumNeib, &o.minNumLink, &o.minNumObs, &o.maxNumObs};
    const std::int32_t int_defs[] = {def.maxNumNeib, def.minNumLink, def.minNumObs, def.maxNumObs};

    // Fields past the last data line keep their defaults rather than being
    // parsed again from the last line read.
    std::string line;
    for (int field = 0; field < 15 && Read_Data_Line(line, file); ++field) {
        if (field < 10) {
            *floats[field] = Key_Float(line, "=", float_defs[field]);
        } else if (field < 14) {
            *ints[field - 10] = Key_Int(line, "=", int_defs[field - 10]);
        } else {
            o.fTzEvt2Sac = static_cast<float>(Key_Int(line, "=", 0));
        }
    }
    o.nFirstEvent = out->nFirstEvent;
    o.nLastEvent = out->nLastEvent;
    *out = o;
    return 1;
}
