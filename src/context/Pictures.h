#pragma once

#include "context/AppContext.h"

#include <string>

namespace quavero {

// The look a picture button shows: up, held down, or disabled.
enum class PictureState { Normal, Down, Disabled };

// The picture file of a button ("Play", "Pause", "Stop", "Savelyrics") in the style of the
// given file-name prefix ("standard", "bubbles", ...): the one place these paths are built.
std::string StylePicturePath(const AppContext& ctx, const std::string& prefix,
                             const std::string& button, PictureState state);

// The same in the current style.
std::string ButtonPicturePath(const AppContext& ctx, const std::string& button, PictureState state);

// Loads a picture file into an image box, checked for the box's size; a file that cannot be
// loaded throws and the box keeps its picture.
void LoadInto(AppContext& ctx, ImageBox& box, const std::string& path);

}  // namespace quavero
