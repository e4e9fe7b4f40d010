// The table's JPEG row. The JPEG codec is not part of this build yet: every
// operation reports the variant as not handled (-9).
#include "imagefile/image_errors.h"
#include "imagefile/image_table.h"

int Image_Load_Jpeg(const char*, ImageDescriptor*) { return IMG_UNSUPPORTED; }
int Image_Save_Jpeg(const char*, ImageDescriptor*, int) { return IMG_UNSUPPORTED; }
int Image_Info_Jpeg(const char*, char*) { return IMG_UNSUPPORTED; }
