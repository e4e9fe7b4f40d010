#include "imagefile/core/image_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "imagefile/core/byte_order.h"
#include "imagefile/core/image_descriptor.h"
#include "imagefile/core/image_errors.h"
#include "tests/imagefile/failing_io.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(MemWriter, RewriteKeepsTheExtent)
{
    MemWriter writer;
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const uint8_t four[4] = {21, 22, 23, 24};
    ASSERT_TRUE(writer.Write_All(ten, 10));
    EXPECT_EQ(writer.Seek(0, ImageIO::from_start), 0);
    ASSERT_TRUE(writer.Write_All(four, 4));
    void* block = nullptr;
    size_t size = 0;
    ASSERT_EQ(writer.Collect(&block, &size), 0);
    ASSERT_EQ(size, 10u);
    const auto* bytes = static_cast<const uint8_t*>(block);
    EXPECT_EQ(bytes[0], 21);
    EXPECT_EQ(bytes[3], 24);
    EXPECT_EQ(bytes[4], 5);
    EXPECT_EQ(bytes[9], 10);
    FreeImageMemory(block);

    MemWriter empty;
    EXPECT_EQ(empty.Collect(&block, &size), IMG_NO_MEMORY);
    EXPECT_EQ(block, nullptr);
}

TEST(MemReader, SeeksStayInsideTheBlock)
{
    std::vector<uint8_t> data(1000, 7);
    MemReader reader(data.data(), data.size());
    EXPECT_EQ(reader.Seek(0, ImageIO::from_end), 1000);
    uint8_t buffer[8];
    size_t got = 99;
    EXPECT_TRUE(reader.Read(buffer, 8, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(reader.Seek(-1001, ImageIO::from_end), -1);  // before the start: refused
    EXPECT_EQ(reader.Seek(-4, ImageIO::from_current), 996);
    EXPECT_TRUE(reader.Read(buffer, 8, &got));
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(reader.Seek(-2000, ImageIO::from_current), -1);
    EXPECT_EQ(reader.Position(), 1000);
}

TEST(FinishSave, FailedFileSaveIsRemovedAndMemoryShortWriteIsNoMemory)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "out.bin";
    auto file = Open_Source_For_Write(path.c_str());
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Write_All("abc", 3));
    EXPECT_EQ(Finish_Save(IMG_SHORT_WRITE, path.c_str(), *file, nullptr, nullptr), IMG_SHORT_WRITE);
    EXPECT_FALSE(std::filesystem::exists(path));

    FailingIO failing(2);
    EXPECT_FALSE(failing.Write_All("abc", 3));
    void* block = nullptr;
    size_t size = 0;
    EXPECT_EQ(Finish_Save(IMG_SHORT_WRITE, nullptr, failing, &block, &size), IMG_NO_MEMORY);
    EXPECT_EQ(block, nullptr);

    EXPECT_EQ(Open_Source_For_Read((dir.Path() + "missing").c_str(), nullptr, 0), nullptr);
}

TEST(ByteOrder, SwapsAndReversals)
{
    uint8_t b[7] = {1, 2, 3, 4, 5, 6, 7};
    SwapBytes16(b, 5);
    EXPECT_EQ((std::vector<uint8_t>(b, b + 7)), (std::vector<uint8_t>{2, 1, 4, 3, 5, 6, 7}));
    SwapBytes32(b, 7);
    EXPECT_EQ((std::vector<uint8_t>(b, b + 7)), (std::vector<uint8_t>{3, 4, 1, 2, 5, 6, 7}));
    SwapRedBlue(b, 2);
    EXPECT_EQ((std::vector<uint8_t>(b, b + 7)), (std::vector<uint8_t>{1, 4, 3, 6, 5, 2, 7}));
    uint8_t bits[4] = {0x00, 0xFF, 0x01, 0xB4};
    ReverseBitOrder(bits, 4);
    EXPECT_EQ((std::vector<uint8_t>(bits, bits + 4)), (std::vector<uint8_t>{0x00, 0xFF, 0x80, 0x2D}));
    InvertBytes(bits, 0x10003);  // the count is taken as 16 bits
    EXPECT_EQ((std::vector<uint8_t>(bits, bits + 4)), (std::vector<uint8_t>{0xFF, 0x00, 0x7F, 0x2D}));
}

}  // namespace
