// A page appended to an existing TIFF file: the old file's directories are
// checked, linked to the new directory and renumbered while its bytes are
// copied ahead of the new page.
#pragma once

#include <cstdint>

#include "imagefile/core/image_descriptor.h"
#include "imagefile/core/image_io.h"
#include "imagefile/tiff/tiff_page_writer.h"

namespace imagefile::tiff {

// Writes the old file (read from `old`, which is left as it is) and then the
// image as page number options.pageNumber of the pages that follow to the
// destination, which starts empty. Every page with a number (tiff_walk.h)
// has its PageNumber entry rewritten as two SHORT values, its number and the
// new number of pages; a page without one is left as it is. No page reads
// otherwise after the append: a file where a patch would fall on another
// directory's bytes or on the values of another page's PageNumber, or where
// a page's PageNumber values that lie past the old end would be given the
// new page's bytes, is refused as damaged. Throws -69 for a big-endian
// file, -6 for a damaged one, -9 when the pages would be more than a SHORT
// counts (65,535), and what Write_Page throws.
void Append_Page(ImageIO& io, ImageIO& old, const ImageDescriptor* image, PageOptions options);

}  // namespace imagefile::tiff
