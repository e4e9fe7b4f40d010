/* The numerical library: one header for programs that call it (C or C++).

   Errors. By default a FATAL (4) or TERMINAL (5) error prints its message
   and ends the program (exit status 4 or 5). With stopping turned off,
     nml_error_options(NML_SET_STOP, NML_FATAL, 0,
                       NML_SET_STOP, NML_TERMINAL, 0, 0);
   a failing call returns (NULL, NaN or what its header says), and right
   after it, before the next call of a public:
     nml_err_type_at_level(1)   its outcome: 0 when it succeeded, else the
                                type of its error (3 WARNING, 4 FATAL,
                                5 TERMINAL, ...);
     nml_err_code_at_level(1)   that error's code (nml_err_last_code() too).
   nml_err_current_type() is not the last call's outcome: read from the
   program it is the highest type of all calls so far (4 after a FATAL
   call, through later successful ones) until nml_e1mes(0, 0, " ") clears
   it. A callback set by nml_err_set_callback hears each call's type, code
   and message as it returns, type 0 for a success. INTERNAL errors (8)
   always stop. Printing is set per type (NML_SET_PRINT, type, 0 turns it
   off); with printing off for every type the library writes nothing, not
   even the report of a message file it cannot find. */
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
