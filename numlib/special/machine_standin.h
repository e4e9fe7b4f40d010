/* Machine constants until the core library provides them: the same names
   and results as the core's, to be removed when the core has them. */
#ifndef NML_SPECIAL_MACHINE_STANDIN_H
#define NML_SPECIAL_MACHINE_STANDIN_H

#ifdef __cplusplus
extern "C" {
#endif

double nml_dmach(int i);
float nml_amach(int i);

#ifdef __cplusplus
}
#endif

#endif
