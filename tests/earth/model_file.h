// Velocity-model files written by the tests.
#pragma once

#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

// Writes `text` as the file `name` in `dir`; returns its path.
inline std::string Write_Model_File(const Temp_Dir& dir, const std::string& name, const std::string& text)
{
    std::string path = dir.Path() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}
