// What the error printers write: header, word wrap at 78 columns, continuation
// prefix, traceback, and the exit statuses of the stopping types.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "numlib/core/entry_frame.h"
#include "numlib/nml.h"

namespace {

// Runs fn with the error stream sent to a temporary file; returns what was printed.
template <class Fn>
std::string Printed(Fn fn)
{
    FILE* file = std::tmpfile();
    nml_error_options(NML_ERROR_STREAM, file, 0);
    fn();
    nml_error_options(NML_ERROR_STREAM, static_cast<FILE*>(nullptr), 0);
    std::string text;
    std::rewind(file);
    for (int ch; (ch = std::fgetc(file)) != EOF;) text += static_cast<char>(ch);
    std::fclose(file);
    return text;
}

// A public that posts type and code (message from the file) or a template.
void Public_Posting(const char* name, int type, int code, const char* message_template = nullptr)
{
    nml::detail::Entry_Frame(name, [&] {
        nml_err_push_name("l_inner");
        if (message_template != nullptr) {
            nml_e1mes(type, code, message_template);
        } else {
            nml_err_post(type, code);
        }
        nml_err_pop_name("l_inner");
    });
}

// Keeps the program going after FATAL and TERMINAL for the test's length.
struct NoStop {
    NoStop() { nml_error_options(NML_SET_STOP, 4, 0, NML_SET_STOP, 5, 0, 0); }
    ~NoStop() { nml_error_options(NML_SET_STOP, 4, 1, NML_SET_STOP, 5, 1, 0); }
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ErrorPrinter, DeferredErrorNamesThePublicAndTheCodeName)
{
    NoStop no_stop;
    const std::string text = Printed([] { Public_Posting("nml_d_try", NML_FATAL, 1004); });
    EXPECT_EQ(text, "\n*** FATAL    Error NML_SINGULAR from nml_d_try.  The matrix is singular.\n\n");
}

TEST(ErrorPrinter, TerminalHasNoCodeNameAndPrintsWhenPosted)
{
    NoStop no_stop;
    nml_err_param_int(1, -3);
    const std::string text = Printed([] { Public_Posting("nml_d_try", NML_TERMINAL, 1001); });
    EXPECT_EQ(text, "\n*** TERMINAL Error from nml_d_try.  The order N = -3 must be positive.\n\n");
}

TEST(ErrorPrinter, WrapsAtBlanksAndBreaksWordsLongerThanALine)
{
    NoStop no_stop;
    const std::string word(150, 'x');
    const std::string message = "Some words first " + word + " and %/a new line";
    const std::string text = Printed([&] { Public_Posting("nml_d_try", NML_FATAL, 1004, message.c_str()); });
    const auto lines = Lines(text);
    ASSERT_GE(lines.size(), 5u);
    std::string rebuilt;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_LT(lines[i].size(), 78u) << lines[i];
        if (i > 1 && !lines[i].empty()) {
            EXPECT_EQ(lines[i].rfind("***          ", 0), 0u) << lines[i];
            rebuilt += lines[i].substr(13);
        }
    }
    EXPECT_EQ(lines[1], "*** FATAL    Error NML_SINGULAR from nml_d_try.  Some words first");
    EXPECT_EQ(rebuilt, word + " and a new line");
    EXPECT_EQ(lines[lines.size() - 2], "***          a new line");
    EXPECT_EQ(lines.back(), "");
}

TEST(ErrorPrinter, LongHeaderStartsTheMessageOnAContinuationLine)
{
    NoStop no_stop;
    const std::string name(70, 'r');
    const std::string text = Printed([&] { Public_Posting(name.c_str(), NML_FATAL, 1004); });
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "*** FATAL    Error NML_SINGULAR from " + name + ".  ");
    EXPECT_EQ(lines[2], "***          The matrix is singular.");
}

TEST(ErrorPrinter, TracebackListsPublicsOrEveryRoutine)
{
    NoStop no_stop;
    // A TERMINAL error prints when posted, while the inner routine is on the stack.
    nml_error_options(NML_SET_TRACEBACK, 5, 1, 0);
    const std::string brief = Printed([] { Public_Posting("nml_d_try", NML_TERMINAL, 1004); });
    nml_error_options(NML_FULL_TRACEBACK, 1, 0);
    const std::string full = Printed([] { Public_Posting("nml_d_try", NML_TERMINAL, 1004); });
    nml_error_options(NML_SET_TRACEBACK, 5, 0, NML_FULL_TRACEBACK, 0, 0);

    const std::string head = "Here is a traceback of the calls in reverse order.\n"
                             "  Error Type        Error Code              Routine\n"
                             "  ----------        ----------              -------\n";
    const std::string user = "                                            USER\n";
    const std::string public_row = "  NML_TERMINAL    NML_SINGULAR              nml_d_try\n";
    EXPECT_NE(brief.find(head + public_row + user), std::string::npos) << brief;
    EXPECT_NE(full.find(head + "  NML_TERMINAL    NML_SINGULAR              l_inner\n" +
                        "                                            nml_d_try\n" + user),
              std::string::npos)
        << full;
}

TEST(ErrorPrinter, ClearedErrorPrintsNothing)
{
    NoStop no_stop;
    const std::string text = Printed([] {
        nml::detail::Entry_Frame("nml_d_try", [] {
            nml_err_post(NML_FATAL, 1004);
            nml_e1mes(0, 0, " ");
        });
    });
    EXPECT_EQ(text, "");
}

using ErrorStopDeathTest = testing::Test;

TEST_F(ErrorStopDeathTest, StopTypesEndTheProcessWithTheirType)
{
    EXPECT_EXIT(Public_Posting("nml_d_try", NML_FATAL, 1004), testing::ExitedWithCode(4),
                "\\*\\*\\* FATAL    Error NML_SINGULAR from nml_d_try\\.  The matrix is singular\\.");
    EXPECT_EXIT(Public_Posting("nml_d_try", NML_TERMINAL, 1001), testing::ExitedWithCode(5),
                "\\*\\*\\* TERMINAL Error from nml_d_try\\.");
    // A warning prints and the program goes on.
    EXPECT_EXIT((Public_Posting("nml_d_try", NML_WARNING, 1003), std::exit(0)), testing::ExitedWithCode(0),
                "WARNING  Error NML_ILL_CONDITIONED from nml_d_try");
}

TEST_F(ErrorStopDeathTest, InternalErrorsNeverExitWithZero)
{
    EXPECT_EXIT(nml_e1mes(9, 1, "bad"), testing::ExitedWithCode(8), "INTERNAL Error from nml_e1mes");
    EXPECT_EXIT(nml_e1mes(-1, -5, "bad"), testing::ExitedWithCode(8), "INTERNAL Error from nml_e1mes");
    EXPECT_EXIT((nml_err_push_name("a"), nml_err_pop_name("b")), testing::ExitedWithCode(8), "");
}

}  // namespace
