#include "platform/chooser.h"

#include <atomic>

namespace platform {
namespace {

class Headless_Chooser final : public Chooser {
public:
    Choice Choose_Folder(const std::string&) override { return {}; }
    Choice Choose_File(const std::string&, const std::string&) override { return {}; }
    bool Ask_Yes_No(const std::string&) override { return false; }
};

Headless_Chooser headless;
std::atomic<Chooser*> installed{nullptr};

}  // namespace

Chooser& Current_Chooser()
{
    Chooser* c = installed.load();
    return c ? *c : headless;
}

Chooser* Set_Current_Chooser(Chooser* chooser) { return installed.exchange(chooser); }

}  // namespace platform
