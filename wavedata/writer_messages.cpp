#include "wavedata/writer_messages.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<Writer_Message_Taker*> g_taker{nullptr};

}  // namespace

Writer_Message_Taker* Route_Writer_Messages(Writer_Message_Taker* taker) { return g_taker.exchange(taker); }

void Writer_Message(const std::string& text)
{
    if (Writer_Message_Taker* taker = g_taker.load()) {
        taker->Take_Writer_Message(text);
        return;
    }
    std::fputs(text.c_str(), stderr);
}
