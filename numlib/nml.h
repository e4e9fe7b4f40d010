/* The numerical library: one header for programs that call it (C or C++). */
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
