#include "platform/network_fetch.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/input_source.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(NetworkScheme, OnlyAtTheStartAndInAnyCase)
{
    struct Case {
        const char* path;
        const char* scheme;
        const char* redirects;
    } cases[] = {
        {"http://127.0.0.1/a", "http", "http,https"},
        {"HTTP://127.0.0.1/a", "http", "http,https"},
        {"https://127.0.0.1/a", "https", "https"},
        {"HttpS://127.0.0.1/a", "https", "https"},
        {"ftp://127.0.0.1/a", "ftp", ""},
        {"file:///etc/passwd", "", ""},
        {"/data/http_archive/x.inp", "", ""},
        {"http:/127.0.0.1/a", "", ""},
        {"https:", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::Network_Scheme(c.path), c.scheme) << c.path;
        EXPECT_EQ(platform::Is_Network_Path(c.path), *c.scheme != '\0') << c.path;
        EXPECT_EQ(platform::Redirect_Protocols(c.path), c.redirects) << c.path;
    }
}

class FetchUrl : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.Ready()) << "python3 http.server did not start"; }

    std::string Put(const std::string& name, std::size_t bytes)
    {
        std::ofstream(dir_.Path() + name, std::ios::binary) << std::string(bytes, 'x');
        return server_.Url(name);
    }

    Temp_Dir dir_;
    Loopback_Http_Server server_{dir_.Path()};
};

TEST_F(FetchUrl, CapsTheAnswer)
{
    platform::Fetch_Limits limits;
    limits.max_bytes = 4096;
    struct Case {
        std::string url;
        bool ok;
    } cases[] = {
        {Put("cap.txt", 4096), true},
        {Put("over.txt", 4097), false},     // size announced
        {server_.Stream_Url(4096), true},
        {server_.Stream_Url(4097), false},  // size found while reading
        {server_.Stream_Url(50 << 20), false},
    };
    for (const Case& c : cases) {
        std::string body = "before", error;
        EXPECT_EQ(platform::Fetch_Url(c.url, &body, &error, limits), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(body, std::string(4096, 'x')) << c.url;
        } else {
            EXPECT_EQ(body.size(), 6u) << "the body was replaced";
            EXPECT_NE(error.find(c.url + ": answer larger than 4096 bytes"), std::string::npos) << error;
        }
    }
}

TEST_F(FetchUrl, GivesUpOnATricklingServer)
{
    platform::Fetch_Limits limits;
    limits.total_ms = 300;
    const std::string url = server_.Stream_Url(100, 100);  // ten seconds of answer
    std::string body, error;
    EXPECT_FALSE(platform::Fetch_Url(url, &body, &error, limits));
    EXPECT_NE(error.find(url + ": "), std::string::npos) << error;
    EXPECT_NE(error.find("timed out"), std::string::npos) << error;
}

TEST_F(FetchUrl, FollowsRedirectsOnlyToHttpOrHttps)
{
    std::string body, error;
    ASSERT_TRUE(platform::Fetch_Url(server_.Redirect_Url(Put("a.txt", 3)), &body, &error)) << error;
    EXPECT_EQ(body, "xxx");

    const std::string refused[] = {
        "ftp://127.0.0.1:" + std::to_string(Loopback_Http_Server::Free_Port()) + "/a.txt",
        "file://" + dir_.Path() + "a.txt",
    };
    for (const std::string& target : refused) {
        const std::string url = server_.Redirect_Url(target);
        body = "before";
        EXPECT_FALSE(platform::Fetch_Url(url, &body, &error)) << target;
        EXPECT_EQ(body, "before");
        EXPECT_NE(error.find(url + ": redirect to " + target + " refused"), std::string::npos)
            << error;
    }
}

}  // namespace
