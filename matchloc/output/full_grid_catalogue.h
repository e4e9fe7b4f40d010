// The catalogue line of a full-grid scan: the columns of "ML_detect.eqt" in
// their own widths and precisions, with a blank before the line end.
#pragma once

#include <string>

#include "matchloc/output/detection_catalogue.h"

// The line of `entry`, '\n' included, into *line. As Catalogue_Line: the
// origin is rounded to 0.01 s first, so the seconds never read "60.00"; a '"'
// or control character in the names becomes '_'; without a magnitude
// CATALOGUE_NO_MAGNITUDE is written. Returns false, *line empty and *error
// naming the value, when a written number is not finite.
bool Full_Grid_Catalogue_Line(const Catalogue_Entry& entry, std::string* line, std::string* error);
