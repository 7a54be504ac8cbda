#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quavero {

struct PictureSize {
    int width = 0;
    int height = 0;
};

// The toolkit's picture decoder.
class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;
    // The size of the picture when all of it decodes, every pixel present; nothing when it
    // does not (cut off, damaged, or no picture the decoder reads).
    virtual std::optional<PictureSize> decodeWhole(std::string_view bytes) = 0;
};

// The size that a GIF, BMP or PNG header states, read by the program itself so an absurd
// size is refused before anything is decoded; nothing for other bytes.
std::optional<PictureSize> HeaderPictureSize(std::string_view bytes);

// Whether the bytes hold every part of their GIF, BMP or PNG picture: the GIF's blocks up to
// its trailer, the BMP's pixel rows, the PNG's chunks up to IEND. A toolkit's reader may
// draw a cut-off picture with the missing pixels blank and call it a success.
bool PictureDataComplete(std::string_view bytes);

// The largest picture that makes sense in a place of the given size (in pixels): eight
// times its width and height, room enough for pictures drawn for dense screens.
bool SizeFitsPlace(PictureSize picture, PictureSize place);

// Reads a picture file for a place of the given size (in pixels) and checks it: a regular
// file within the picture limit, a picture the decoder reads whole, of a size that makes
// sense there. Without a decoder the header alone is checked. Anything else is the failure
// "a picture file that cannot be loaded" (481, with the path); a file that cannot be read at
// all is reported as such. Returns the bytes.
std::shared_ptr<const std::string> LoadPicture(const std::string& path, PictureSize place,
                                               PictureDecoder* decoder);

}  // namespace quavero
