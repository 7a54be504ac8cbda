#pragma once

#include "core/Picture.h"

namespace quavero {

// Qt's image readers (GIF, BMP, PNG) behind the program's picture decoder. Qt draws a
// picture whose data is cut off with the missing pixels blank and reports success, so the
// decoder also makes sure that every part the format calls for is there.
class QtPictureDecoder final : public PictureDecoder {
public:
    std::optional<PictureSize> decodeWhole(std::string_view bytes) override;
};

}  // namespace quavero
