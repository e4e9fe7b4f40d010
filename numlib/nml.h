/* The numerical library: one header for programs that call it (C or C++).

   Errors. By default a FATAL (4) or TERMINAL (5) error prints its message
   and ends the program (exit status 4 or 5). With stopping turned off,
     nml_error_options(NML_SET_STOP, NML_FATAL, 0,
                       NML_SET_STOP, NML_TERMINAL, 0, 0);
   a failing call returns (NULL, NaN or what its header says), and right
   after it, before the next call of a public:
     nml_err_type_at_level(1)   its outcome: 0 when it succeeded, else the
                                type of its error (1 NOTE, 2 ALERT,
                                3 WARNING, 4 FATAL, 5 TERMINAL, 6 and 7
                                the immediate WARNING and FATAL);
     nml_err_code_at_level(1)   that error's code (nml_err_last_code() too).
   Not so for the publics without an entry frame (complex arithmetic, the
   vector kernels, nml_max2_d, nml_pow_int_d, nml_dmach, nml_is_nan_d and
   the others nml_error.h lists): a successful one leaves the levels as
   they were, so use their return values.
   nml_err_current_type() is not the last call's outcome: read from the
   program it is the highest type of all calls so far (4 after a FATAL
   call, through later successful ones) until nml_e1mes(0, 0, " ") clears
   it. A callback set by nml_err_set_callback hears each call with an entry
   frame as it returns, type 0 for a success; a TERMINAL error is heard
   twice (when posted, then on return with an empty message), a successful
   call without a frame not at all. Printing is set per type from 1 to 7
   (NML_SET_PRINT, type, 0 turns it off); with printing off for all of them
   the library writes nothing but for an INTERNAL error (8), which always
   prints its message (after the report of a message file it cannot find,
   if not yet written) and stops the program. */
#ifndef NML_H
#define NML_H

#include "numlib/core/nml_error.h"
#include "numlib/core/nml_storage.h"
#include "numlib/core/nml_machine.h"
#include "numlib/core/nml_kernels.h"
#include "numlib/core/nml_complex.h"
#include "numlib/core/nml_matrix.h"
#include "numlib/special/nml_erf.h"
#include "numlib/special/nml_gamma.h"
#include "numlib/special/nml_bessel.h"
#include "numlib/special/nml_kelvin.h"
#include "numlib/stats/nml_stats.h"
#include "numlib/special/nml_cbessel.h"
#include "numlib/special/nml_distributions.h"
#include "numlib/stats/nml_regression.h"
#include "numlib/linalg/nml_linalg.h"
#include "numlib/fitting/nml_spline.h"
#include "numlib/fitting/nml_fit_kernels.h"
#include "numlib/fitting/nml_lin_least_squares.h"
#include "numlib/fitting/nml_nonlin.h"

#endif
