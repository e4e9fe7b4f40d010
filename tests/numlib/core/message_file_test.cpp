// The message file: either byte order and any unit size read the same,
// the search path and its fallbacks, and damaged files refused safely.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "numlib/core/error_context.h"
#include "numlib/core/gen/message_file_writer.h"
#include "numlib/core/message_file.h"
#include "numlib/core/nml_error.h"
#include "tests/numlib/support/error_capture.h"

namespace {

namespace fs = std::filesystem;

const std::vector<nml::gen::Message> kMessages = {
    {7, "NML_SEVEN", "seven %(I1)"}, {1004, "NML_SINGULAR", "singular"}, {60001, "NML_LAST", "last"},
    {3, "NML_THREE", ""}, {42, "NML_A", "a"}, {43, "NML_B", "b"}, {44, "NML_C", "c"},
    {45, "NML_D", "d"}, {46, "NML_E", "e"}, {47, "NML_F", "f"}};

// Eleven: the data area of shift 3 then lies past the tables (60 -> 64).
std::vector<nml::gen::Message> Eleven()
{
    auto messages = kMessages;
    messages.push_back({48, "NML_G", "g"});
    return messages;
}

fs::path Write_File(const fs::path& dir, const std::vector<unsigned char>& bytes)
{
    fs::create_directories(dir);
    const fs::path path = dir / "nmlerr.bin";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

fs::path Temp_Dir(const char* name) { return fs::temp_directory_path() / ("nmlerr_test_" + std::to_string(getpid())) / name; }

// Ten messages: the data area begins at byte 55 with shift 0 (inside the
// block table) and at 56 with shift 3.
TEST(MessageFile, ByteOrderAndUnitSizeReadTheSame)
{
    for (const auto& messages : {kMessages, Eleven()}) {
    for (const bool big : {false, true}) {
        for (const int shift : {0, 1, 3}) {
            std::string error;
            const auto bytes = nml::gen::Message_File_Bytes(messages, {shift, big}, &error);
            ASSERT_TRUE(error.empty()) << error;
            const fs::path path = Write_File(Temp_Dir("order"), bytes);
            nml::detail::MessageFile file;
            std::string reason;
            ASSERT_TRUE(file.Load(open(path.c_str(), O_RDONLY), &reason)) << reason;
            for (const auto& m : messages) {
                std::string text, name;
                ASSERT_TRUE(file.Read(file.Index(m.code), &text, &name, &reason)) << m.code << reason;
                EXPECT_EQ(text, m.text);
                EXPECT_EQ(name, m.name);
            }
            // The code modulo 100000 finds the same message; 16 bits wrap.
            EXPECT_EQ(file.Index(100042), file.Index(42));
            EXPECT_EQ(file.Index(65536 + 42), file.Index(42));
            EXPECT_EQ(file.Index(999), -1);
        }
    }
    }
}

TEST(MessageFile, DamagedFilesAreRefused)
{
    std::string error;
    const auto good = nml::gen::Message_File_Bytes(kMessages, {2, false}, &error);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        bool loads;
    };
    auto oversized = good;
    oversized[8] = 4;  // block buffer bound below the blocks
    oversized[9] = 0;
    auto wrong_magic = good;
    wrong_magic[0] ^= 0x55;
    auto truncated_data = good;
    truncated_data.resize(good.size() - 40);
    const Case cases[] = {
        {"empty", {}, false},
        {"short header", {good.begin(), good.begin() + 9}, false},
        {"short tables", {good.begin(), good.begin() + 30}, false},
        {"wrong magic", wrong_magic, false},
        {"oversized blocks", oversized, true},
        {"truncated data", truncated_data, true},
    };
    for (const Case& c : cases) {
        const fs::path path = Write_File(Temp_Dir("damaged"), c.bytes);
        nml::detail::MessageFile file;
        std::string reason;
        const bool loaded = file.Load(open(path.c_str(), O_RDONLY), &reason);
        EXPECT_EQ(loaded, c.loads) << c.what;
        if (!loaded) {
            EXPECT_FALSE(reason.empty()) << c.what;
            continue;
        }
        // Every block either reads whole or is refused; never past the file.
        int refused = 0;
        for (std::size_t i = 0; i < file.Size(); ++i) {
            std::string text, name;
            if (!file.Read(static_cast<int>(i), &text, &name, &reason)) ++refused;
        }
        EXPECT_GT(refused, 0) << c.what;
    }
}

// The process-wide lookup, with the search path from the environment.
class MessageLookup : public testing::Test {
 protected:
    void SetUp() override
    {
        const char* path = std::getenv("NMLERRPATH");
        saved_ = path != nullptr ? path : "";
    }
    void TearDown() override
    {
        setenv("NMLERRPATH", saved_.c_str(), 1);
        unsetenv("NML_TEST_MESSAGE_DIR");
        nml::detail::Forget_Message_File();
    }
    std::string saved_;
};

TEST_F(MessageLookup, DollarEntriesNameEnvironmentVariables)
{
    std::string error;
    const fs::path dir = Temp_Dir("dollar");
    Write_File(dir, nml::gen::Message_File_Bytes(kMessages, {2, true}, &error));
    setenv("NML_TEST_MESSAGE_DIR", dir.c_str(), 1);
    setenv("NMLERRPATH", "/nonexistent;$NML_TEST_UNSET_VARIABLE;$NML_TEST_MESSAGE_DIR", 1);
    nml::detail::Forget_Message_File();
    nml::detail::Context().params.ints[1] = 3;
    EXPECT_STREQ(nml::detail::Message_Text(100007), "seven %(I1)");
    EXPECT_STREQ(nml::detail::Code_Name(1004), "NML_SINGULAR");
}

// An option code nml_error_options does not know: TERMINAL 103, printed
// when posted (with the default settings), the program going on.
std::string Unknown_Option_Printed()
{
    testing::internal::CaptureStderr();
    nml_error_options(12345, 0);
    return testing::internal::GetCapturedStderr();
}

TEST_F(MessageLookup, MissingFileReportsOnceBeforeTheFirstPrintedMessage)
{
    setenv("NMLERRPATH", "/nonexistent", 1);
    nml::detail::Forget_Message_File();
    testing::internal::CaptureStderr();
    EXPECT_STREQ(nml::detail::Message_Text(1004), "Error code 1004.");
    EXPECT_STREQ(nml::detail::Code_Name(1004), "1004");
    EXPECT_STREQ(nml::detail::Message_Text(7), "Error code 7.");
    // Lookups alone print nothing: the report waits for a message.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    int stop = 0;
    nml_error_options(NML_GET_STOP, NML_TERMINAL, &stop, NML_SET_STOP, NML_TERMINAL, 0, 0);
    const std::string message = "\n*** TERMINAL Error from nml_error_options.  Error code 103.\n\n";
    EXPECT_EQ(Unknown_Option_Printed(), "Error in reading nmlerr.bin\nFile not found.\n" + message);
    EXPECT_EQ(Unknown_Option_Printed(), message);
    nml_error_options(NML_SET_STOP, NML_TERMINAL, stop, 0);
}

TEST_F(MessageLookup, NothingIsWrittenWithPrintingOffForEveryType)
{
    setenv("NMLERRPATH", "/nonexistent", 1);
    nml::detail::Forget_Message_File();
    const nml_test::ErrorCapture capture;  // printing and stopping off
    EXPECT_EQ(Unknown_Option_Printed(), "");
    EXPECT_TRUE(capture.has(NML_TERMINAL, 103));
}

}  // namespace
