/*
 * Builds the file names of button pictures and loads pictures into image boxes.
 */
#include "context/Pictures.h"

#include "core/Picture.h"

namespace quavero {

std::string StylePicturePath(const AppContext& ctx, const std::string& prefix,
                             const std::string& button, PictureState state) {
    const char* suffix = state == PictureState::Down       ? "_down"
                         : state == PictureState::Disabled ? "_disabled"
                                                           : "";
    // For example "standard", "Play" and Down give standardPlay_down.gif; Normal adds no suffix.
    return ctx.picture(prefix + button + suffix + ".gif");
}

std::string ButtonPicturePath(const AppContext& ctx, const std::string& button,
                              PictureState state) {
    return StylePicturePath(ctx, ctx.state.ButtonStyle, button, state);
}

void LoadInto(AppContext& ctx, ImageBox& box, const std::string& path) {
    const Rect& g = box.geometry();
    const PictureSize place{g.width / kUnitsPerPixel, g.height / kUnitsPerPixel};
    // LoadPicture finishes before the box is touched, so a throw leaves the old path and picture
    // together.
    auto bytes = LoadPicture(path, place, ctx.pictures);
    box.setPicture(path, std::move(bytes));
}

}  // namespace quavero
