// Failure messages of the waveform file readers and writers that have no
// caller to tell ("Error in opening file for writing ..."). They go to
// standard error unless a program takes them: an unattended run keeps them
// in its log, so that its standard error carries only the run's one line.
#pragma once

#include <string>

class Writer_Message_Taker {
public:
    // May be called from any thread, at any time while routed here.
    virtual void Take_Writer_Message(const std::string& text) = 0;

protected:
    ~Writer_Message_Taker() = default;
};

// Routes the messages of every thread to `taker` (null: standard error
// again) and returns the taker routed before, for the caller to put back.
Writer_Message_Taker* Route_Writer_Messages(Writer_Message_Taker* taker);

// One message, its line end included.
void Writer_Message(const std::string& text);
