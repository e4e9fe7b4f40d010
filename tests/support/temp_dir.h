// A fresh folder for one test, removed with its contents afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

class Temp_Dir {
public:
    Temp_Dir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quorvel-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl + "/";
    }
    ~Temp_Dir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Temp_Dir(const Temp_Dir&) = delete;
    Temp_Dir& operator=(const Temp_Dir&) = delete;

    // The folder, with a trailing '/'.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
