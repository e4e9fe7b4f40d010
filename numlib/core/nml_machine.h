/* Machine constants, missing-value tests, and physical constants in a unit of
   the caller's choice. C-compatible. */
#ifndef NML_MACHINE_H
#define NML_MACHINE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Constant i (1..8): smallest normalised, largest, 2^-p, 2^(1-p), log10 2 as
   stored, NaN (all bits but the sign set), +inf, -inf. Another index posts
   TERMINAL 12009 and gives 0. */
double nml_dmach(int i);
float nml_amach(int i);

/* Publics around the same tables; an index outside 1..8 (0..12 for the
   integer table) posts TERMINAL 132 under "l_machine" and gives 0. */
double nml_d_machine(int n);
float nml_f_machine(int n);
int nml_i_machine(int n);

/* 1 when every exponent bit is set and the fraction is nonzero, else 0. */
int nml_is_nan_d(double x);
int nml_is_nan_f(float x);

/* The named constant (case, blanks and underscores ignored) in the unit
   expression `unit` (NULL or "SI" for SI units); NaN after an error. */
float nml_f_constant(const char* name, const char* unit);

#ifdef __cplusplus
}
#endif

#endif
