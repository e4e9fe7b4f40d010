// Reference files of tests/data written by other programs (found through
// QUORVEL_REFERENCE_DATA). A test whose file is missing fails naming it:
// Reference_File throws, and GoogleTest reports that as the test's failure
// instead of letting the test read nothing and crash.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

inline std::string Reference_File(const std::string& relative)
{
    const std::string path = std::string(QUORVEL_REFERENCE_DATA) + "/" + relative;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw std::runtime_error("reference file " + path + " is missing");
    return path;
}
