#pragma once

#include <string>

namespace quavero {

// Checks that a picture file can be loaded (it exists, can be read and is a GIF, BMP or PNG
// picture); throws AppError otherwise. Callers then hand the path to the image box.
void LoadPicture(const std::string& path);

}  // namespace quavero
