// The check that keeps a detection run from starting when it could not
// write what it finds.
#pragma once

#include <string>

// Whether a run can write into its output folder: the folder of `path_out`
// (path_out up to its last '/'; the current folder when it has none) exists,
// is a folder and may be written, and, when `catalogue` is set, the
// catalogue there is, if it exists, a file that may be written. False with
// *error naming the folder or file and what is wrong.
bool Check_Output_Folder(const std::string& path_out, bool catalogue, std::string* error);
