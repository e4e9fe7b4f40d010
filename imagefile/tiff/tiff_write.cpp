#include "imagefile/tiff/tiff_write.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

#include "imagefile/core/codec_error.h"
#include "imagefile/core/format_lock.h"
#include "imagefile/core/image_io.h"
#include "imagefile/tiff/tiff_append.h"
#include "imagefile/tiff/tiff_directory.h"
#include "imagefile/tiff/tiff_lzw.h"
#include "imagefile/tiff/tiff_page_writer.h"
#include "imagefile/core/untrusted_input.h"

using namespace imagefile::tiff;

namespace {

void Write_New(ImageIO& io, const ImageDescriptor* image, const PageOptions& options)
{
    Write_Header(io);
    Write_Page(io, image, options);
}

}  // namespace

extern "C" int TiffSavePage(int option, ImageDescriptor* image, const char* fileName, int page, void** block,
                            size_t* size)
{
    if (block) *block = nullptr;
    if (size) *size = 0;
    // PageNumber holds the number in a SHORT; -1 alone means a new file.
    if (!image || (!fileName && (!block || !size)) || page > 65535 || page < -1) return IMG_BAD_ARGUMENT;
    const int check = CheckImage1or8or16or24(image);
    if (check != 0) return check;
    const int compression = Option_Compression(option, image->header->biBitCount);
    if (compression < 0) return compression;
    if (compression == 5) return TiffLzwEncode(nullptr, 0, nullptr, 0);

    PageOptions options;
    options.compression = compression;
    options.oneStrip = (option & TIFF_SAVE_ONE_STRIP) != 0;
    options.hasPages = page >= 0;
    options.pageNumber = page;
    options.pageCount = 1;
    // A page is added to what the file held when the save opened and
    // locked it, read through that open file, never by its name again. The
    // open waits for the file's lock (another append, another program)
    // before the TIFF lock is taken, and the commit after it is let go, so
    // that no other TIFF work waits with it.
    std::unique_ptr<ImageIO> io;
    SaveFile* file = nullptr;
    if (page >= 0 && fileName) {
        std::unique_ptr<SaveFile> save = SaveFile::Open(fileName, SaveFile::Old_Content::read);
        file = save.get();
        io = std::move(save);
    } else {
        io = Open_Source_For_Write(fileName);
    }
    if (!io) return IMG_CANNOT_CREATE;
    std::unique_lock<std::recursive_mutex> lock(Format_Lock(ImageFormat::tiff));
    const int result = Run_Guarded([&] {
        if (file && !file->Is_New()) {
            const std::unique_ptr<ImageIO> source = file->Read_Old();
            if (!source) Fail(IMG_CANNOT_OPEN);
            Append_Page(*io, *source, image, options);
        } else {
            Write_New(*io, image, options);
        }
        return 0;
    });
    return Finish_Save(std::move(lock), result, fileName, *io, block, size);
}

extern "C" int TiffSave(const char* fileName, ImageDescriptor* image, int option)
{
    if (!fileName) return IMG_BAD_ARGUMENT;
    return TiffSavePage(option, image, fileName, -1, nullptr, nullptr);
}
