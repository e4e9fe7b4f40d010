// The core's machine-constant tables and the inner routines the publics wrap.
#pragma once

namespace nml::detail {

extern const double kDoubleMachine[8];
extern const float kFloatMachine[8];
extern const int kIntMachine[13];

// Write constant n, or post TERMINAL 132 under "l_machine" and write nothing.
void l_machine_d(int n, double* result);
void l_machine_f(int n, float* result);
void l_machine_i(int n, int* result);

}  // namespace nml::detail
