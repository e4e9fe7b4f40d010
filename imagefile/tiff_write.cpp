#include "imagefile/tiff_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "imagefile/codec_error.h"
#include "imagefile/format_lock.h"
#include "imagefile/image_io.h"
#include "imagefile/tiff_append.h"
#include "imagefile/tiff_directory.h"
#include "imagefile/tiff_lzw.h"
#include "imagefile/tiff_page_writer.h"
#include "imagefile/untrusted_input.h"

using namespace imagefile::tiff;

namespace {

void Write_New(ImageIO& io, const ImageDescriptor* image, const PageOptions& options)
{
    Write_Header(io);
    Write_Page(io, image, options);
}

int Save_New(const char* name, const ImageDescriptor* image, const PageOptions& options, void** block, size_t* size)
{
    std::unique_ptr<ImageIO> io = Open_Source_For_Write(name);
    if (!io) return IMG_CANNOT_CREATE;
    const int result = Run_Guarded([&] {
        Write_New(*io, image, options);
        return 0;
    });
    return Finish_Save(result, name, *io, block, size);
}

// Writes `body` into a new file beside an existing one, which it then
// replaces: a failed save leaves the old file as it was.
template <class Body>
int Replace_File(const char* name, const struct stat& old, Body&& body)
{
    std::string temp = std::string(name) + ".NEWXXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return IMG_CANNOT_CREATE;
    fchmod(fd, old.st_mode & 07777);
    close(fd);
    int result = IMG_CANNOT_CREATE;
    if (std::unique_ptr<ImageIO> io = FileIO::Open_Write(temp.c_str())) {
        result = Run_Guarded([&] {
            body(*io);
            return 0;
        });
        if (!io->Close() && result == IMG_OK) result = IMG_SHORT_WRITE;
        if (result == IMG_OK && std::rename(temp.c_str(), name) != 0) result = IMG_CANNOT_CREATE;
    }
    if (result != IMG_OK) unlink(temp.c_str());
    return result;
}

}  // namespace

extern "C" int TiffSavePage(int option, ImageDescriptor* image, const char* fileName, int page, void** block,
                            size_t* size)
{
    if (block) *block = nullptr;
    if (size) *size = 0;
    if (!image || (!fileName && (!block || !size))) return IMG_BAD_ARGUMENT;
    const int check = CheckImage1or8or16or24(image);
    if (check != 0) return check;
    const int compression = Option_Compression(option, image->header->biBitCount);
    if (compression < 0) return compression;
    if (compression == 5) return TiffLzwEncode(nullptr, 0, nullptr, 0);

    std::lock_guard<std::recursive_mutex> lock(Format_Lock(ImageFormat::tiff));
    PageOptions options;
    options.compression = compression;
    options.oneStrip = (option & TIFF_SAVE_ONE_STRIP) != 0;
    options.hasPages = page >= 0;
    options.pageNumber = page;
    options.pageCount = 1;
    struct stat old {};
    if (!fileName || stat(fileName, &old) != 0) {
        if (fileName && errno != ENOENT) return IMG_CANNOT_OPEN;
        return Save_New(fileName, image, options, block, size);
    }
    if (page < 0) return Replace_File(fileName, old, [&](ImageIO& io) { Write_New(io, image, options); });
    return Replace_File(fileName, old, [&](ImageIO& io) {
        const std::unique_ptr<ImageIO> source = Open_Tiff(fileName, nullptr, 0);
        Append_Page(io, *source, image, options);
    });
}

extern "C" int TiffSave(const char* fileName, ImageDescriptor* image, int option)
{
    if (!fileName) return IMG_BAD_ARGUMENT;
    return TiffSavePage(option, image, fileName, -1, nullptr, nullptr);
}
