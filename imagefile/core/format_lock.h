// One lock per format that serialises its public operations; recursive
// because a public may call another public of the same format.
#pragma once

#include <mutex>

enum class ImageFormat { bmp, png, gif, tga, jpeg, tiff };

std::recursive_mutex& Format_Lock(ImageFormat format);
