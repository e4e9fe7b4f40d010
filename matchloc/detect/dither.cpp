#include "matchloc/detect/dither.h"

void Dither_Samples(ZQ_WaveData& data, Random_Stream& random)
{
    for (int i = 0; i < data.GetTraceCount(); ++i) {
        ZQ_WaveTrace& trace = *data.GetTrace(i);
        float* x = trace.GetData();
        for (int k = 0; k < trace.GetSampleCount(); ++k) x[k] += static_cast<float>(random.Uniform(-1e-8, 1e-8));
    }
}
