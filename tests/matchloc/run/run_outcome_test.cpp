// The outcome of a run: which problem decides the exit status, which reason
// is told, and the one line for standard error.
#include "matchloc/run/run_outcome.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(RunOutcome, GravestStatusWinsWithItsFirstReason)
{
    using S = Run_Status;
    struct Case {
        const char* what;
        std::vector<std::pair<S, const char*>> raised;
        S status;
        const char* reason;
    };
    const Case cases[] = {
        {"nothing raised", {}, S::completed, ""},
        {"first reason of a kind kept", {{S::stopped, "a"}, {S::stopped, "b"}}, S::stopped, "a"},
        {"lost output over a stop", {{S::stopped, "a"}, {S::output_lost, "b"}, {S::stopped, "c"}}, S::output_lost,
         "b"},
        {"lost output stays over a later stop", {{S::output_lost, "b"}, {S::stopped, "a"}}, S::output_lost, "b"},
        {"not started over everything", {{S::output_lost, "b"}, {S::not_started, "n"}, {S::stopped, "a"}},
         S::not_started, "n"},
        {"completed and usage are no problems", {{S::completed, "x"}, {S::usage, "y"}}, S::completed, ""},
    };
    for (const Case& c : cases) {
        Run_Outcome o;
        for (const auto& [status, reason] : c.raised) o.Raise(status, reason);
        EXPECT_EQ(o.Status(), c.status) << c.what;
        EXPECT_EQ(o.Reason(), c.reason) << c.what;
    }
    EXPECT_EQ(static_cast<int>(S::completed), 0);
    EXPECT_EQ(static_cast<int>(S::not_started), 1);
    EXPECT_EQ(static_cast<int>(S::usage), 2);
    EXPECT_EQ(static_cast<int>(S::stopped), 3);
    EXPECT_EQ(static_cast<int>(S::output_lost), 4);
}

TEST(RunOutcome, OneLineForStandardError)
{
    Run_Outcome o;
    EXPECT_EQ(o.Line("a.inp", "x.log"), "");
    o.Raise(Run_Status::stopped, "Scan of w\nfailed: not enough memory\n");
    EXPECT_EQ(o.Line("a.inp", ""), "Run stopped: a.inp: Scan of w failed: not enough memory\n");
    EXPECT_EQ(o.Line("a.inp", "x.log"), "Run stopped: a.inp: Scan of w failed: not enough memory (see x.log)\n");
    o.Raise(Run_Status::output_lost, "catalogue full");
    o.Raise(Run_Status::stopped, "again");
    EXPECT_EQ(o.Exit_Status(), 4);
    EXPECT_EQ(o.Line("", "x.log"), "Run lost output: catalogue full (2 more problems; see x.log)\n");
    EXPECT_EQ(o.Line("a\nb.inp", ""), "Run lost output: a b.inp: catalogue full (2 more problems)\n");
    o.Reset();
    o.Raise(Run_Status::not_started, "p.inp: cannot be opened");
    EXPECT_EQ(o.Line("", ""), "Run not started: p.inp: cannot be opened\n");
    // A part each window could not read, then found to be why the run read
    // nothing, is one problem; another is one more.
    o.Reset();
    const std::string unlisted = "cannot list folder d/: No such file or directory";
    o.Raise_Once(Run_Status::stopped, unlisted);
    o.Raise_Once(Run_Status::stopped, unlisted);
    o.Raise_Graver(Run_Status::not_started, unlisted);
    EXPECT_EQ(o.Line("", "x.log"), "Run not started: " + unlisted + " (see x.log)\n");
    o.Raise_Graver(Run_Status::not_started, "other");
    EXPECT_EQ(o.Line("", "x.log"), "Run not started: " + unlisted + " (1 more problem; see x.log)\n");
}

}  // namespace
