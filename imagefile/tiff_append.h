// A page appended to an existing TIFF file: the old file's bytes are
// checked, linked to the new directory and renumbered, then copied ahead of
// the new page.
#pragma once

#include <cstdint>
#include <vector>

#include "imagefile/image_descriptor.h"
#include "imagefile/image_io.h"
#include "imagefile/tiff_page_writer.h"

namespace imagefile::tiff {

// Writes the old file (`old`, changed in place) and then the image as page
// number options.pageNumber of the pages that follow to the destination,
// which starts empty. Every page's PageNumber count becomes the new number of
// pages. Throws -69 for a big-endian file, -6 for a damaged one, and what
// Write_Page throws.
void Append_Page(ImageIO& io, std::vector<uint8_t>& old, const ImageDescriptor* image, PageOptions options);

}  // namespace imagefile::tiff
