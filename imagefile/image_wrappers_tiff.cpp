// The table's TIFF rows. The TIFF reader and writer are not part of this
// build yet: every operation reports the variant as not handled (-9).
#include "imagefile/image_errors.h"
#include "imagefile/image_table.h"

int Image_Load_Tiff(const char*, ImageDescriptor*) { return IMG_UNSUPPORTED; }
int Image_Save_Tiff(const char*, ImageDescriptor*, int) { return IMG_UNSUPPORTED; }
int Image_Info_Tiff(const char*, char*) { return IMG_UNSUPPORTED; }
