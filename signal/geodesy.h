// Great-circle distance and azimuths on a sphere of radius 6367445 m, and the
// float-to-integer roundings. Coordinates in degrees, longitude first.
#pragma once

// Great-circle distance in metres (spherical law of cosines); 0 for identical
// points, never NaN for finite input.
float Geo_Distance(double lon1, double lat1, double lon2, double lat2);
// Initial bearing from point 1 towards point 2 in degrees clockwise from
// north, in [0, 360); 0 for identical points.
float Geo_Azimuth(double lon1, double lat1, double lon2, double lat2);
// (Geo_Azimuth from point 2 to point 1 + 180) mod 360: the direction in which
// the great circle from point 1 arrives at point 2.
float Geo_Azimuth_From_End(double lon1, double lat1, double lon2, double lat2);

// The roundings return floor(x), ceil(x) and floor(x + 0.5) (halves up:
// 2.5 -> 3, -2.5 -> -2) as int, saturated at the int range; NaN gives 0.
int Floor_Int(double x);
int Ceil_Int(double x);
int Round_Int(double x);
int Round_Int_F(float x);
