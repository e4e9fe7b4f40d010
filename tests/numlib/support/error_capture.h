// Records what the numerical library posts while a test runs.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace nml_test {

struct PostedError {
    int type = 0;
    int code = 0;
    std::string routine;                 // traceback name of the routine that posted
    std::array<int, 10> ints{};          // message parameters, slots 1..9 (0 unused)
    std::array<double, 10> reals{};
    std::array<std::string, 10> strings{};
};

// While alive: stopping and printing are off for every type and every post is
// recorded (with the parameters as they stood when it was posted); restores
// the options it changed when destroyed.
class ErrorCapture {
 public:
    ErrorCapture();
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    const std::vector<PostedError>& posted() const;
    bool has(int type, int code) const;  // some post with this type and code
    void clear();

 private:
    std::vector<PostedError> posted_;
    std::array<signed char, 9> print_{};
    std::array<signed char, 9> stop_{};
    ErrorCapture* outer_ = nullptr;
};

}  // namespace nml_test
