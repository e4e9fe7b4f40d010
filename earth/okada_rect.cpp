// Okada's finite rectangular source on the half-space's working constants:
// the double-precision instance of earth/okada_rect_math.h.
#include "earth/earth_ehs.h"
#include "earth/okada_rect_math.h"

void ZQ_Earth_EHS::SetRectGeometry(double xi, double et, double q, double sd, double cd)
{
    // One corner alone: the limiting forms where R + xi or R + eta nearly
    // vanish at it.
    okada::Set_Rect_Geometry(okada_rect, xi, et, q, sd, cd, okada::Near_Extension(xi, xi, et, q),
                             okada::Near_Extension(et, et, xi, q));
}

void ZQ_Earth_EHS::RectPartA(double xi, double et, double q, double disl1, double disl2, double disl3,
                             double u[12]) const
{
    okada::Rect_Part_A(okada_medium, okada_rect, xi, et, q, disl1, disl2, disl3, u);
}

void ZQ_Earth_EHS::RectPartB(double xi, double et, double q, double disl1, double disl2, double disl3,
                             double u[12]) const
{
    okada::Rect_Part_B(okada_medium, okada_rect, xi, et, q, disl1, disl2, disl3, u);
}

void ZQ_Earth_EHS::RectPartC(double xi, double et, double q, double z, double disl1, double disl2, double disl3,
                             double u[12]) const
{
    okada::Rect_Part_C(okada_medium, okada_rect, xi, et, q, z, disl1, disl2, disl3, u);
}

int ZQ_Earth_EHS::RectSourceDeformation(double alpha, double x, double y, double z, double depth, double dip,
                                        double L1, double L2, double W1, double W2, double disl1, double disl2,
                                        double disl3, double out[12])
{
    return okada::Rect_Source(okada_medium, okada_rect, alpha, x, y, z, depth, dip, L1, L2, W1, W2, disl1, disl2,
                              disl3, out);
}
