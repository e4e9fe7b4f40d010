// Distance and azimuths between two points on a sphere of radius 6371 km with
// geocentric latitudes, as SAC headers hold them.
#pragma once

// Point 1 (lat1, lon1) and point 2 (lat2, lon2) in degrees. Writes the
// distance in degrees (*gcarc) and km (*dist), the azimuth of point 1 seen
// from point 2 (*az) and that of point 2 seen from point 1 (*baz), both in
// degrees from 0 to 360. For identical or antipodal points, where the
// azimuths have no direction, *az and *baz are 0; never NaN for finite input.
void Calc_DistAz(float lat1, float lon1, float lat2, float lon2, float* gcarc, float* dist,
                 float* az, float* baz);
