// Great-circle distance and azimuths on a sphere of radius 6367445 m, and the
// float-to-integer roundings. Coordinates in degrees, longitude first.
#pragma once

float Geo_Distance(double lon1, double lat1, double lon2, double lat2);
float Geo_Azimuth(double lon1, double lat1, double lon2, double lat2);
float Geo_Azimuth_From_End(double lon1, double lat1, double lon2, double lat2);

int Floor_Int(double x);
int Ceil_Int(double x);
int Round_Int(double x);
int Round_Int_F(float x);
