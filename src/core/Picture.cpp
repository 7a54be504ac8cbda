#include "core/Picture.h"

#include "core/AppError.h"
#include "core/FileLimits.h"
#include "core/TextFile.h"

#include <algorithm>
#include <cstdint>

namespace quavero {

namespace {

std::uint32_t Le(std::string_view b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(b[at + k]);
    return v;
}

std::uint32_t Be32(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(b[at + k]);
    return v;
}

AppError CannotLoad(const std::string& path) {
    return AppError(kOwnSource, runtime_error_number::kInvalidPicture,
                    "Invalid picture: " + path);
}

}  // namespace

std::optional<PictureSize> HeaderPictureSize(std::string_view b) {
    auto fits = [](std::uint64_t w, std::uint64_t h) -> std::optional<PictureSize> {
        if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return std::nullopt;
        return PictureSize{static_cast<int>(w), static_cast<int>(h)};
    };
    if (b.size() >= 13 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"))
        return fits(Le(b, 6, 2), Le(b, 8, 2));
    if (b.size() >= 26 && b.substr(0, 2) == "BM") {
        if (Le(b, 14, 4) == 12) return fits(Le(b, 18, 2), Le(b, 20, 2));  // the OS/2 header
        const std::int32_t h = static_cast<std::int32_t>(Le(b, 22, 4));
        return fits(Le(b, 18, 4), h < 0 ? -static_cast<std::int64_t>(h) : h);
    }
    if (b.size() >= 24 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n")
        return fits(Be32(b, 16), Be32(b, 20));
    return std::nullopt;
}

bool SizeFitsPlace(PictureSize picture, PictureSize place) {
    constexpr long long kDense = 8;
    return picture.width > 0 && picture.height > 0 &&
           picture.width <= kDense * std::max(place.width, 1) &&
           picture.height <= kDense * std::max(place.height, 1);
}

std::shared_ptr<const std::string> LoadPicture(const std::string& path, PictureSize place,
                                               PictureDecoder* decoder) {
    auto bytes = std::make_shared<const std::string>(ReadWholeFile(path, kPictureFileLimit));
    // The header's size is checked before decoding, so an absurd one costs no memory.
    const std::optional<PictureSize> header = HeaderPictureSize(*bytes);
    if (!header || !SizeFitsPlace(*header, place)) throw CannotLoad(path);
    if (decoder) {
        const std::optional<PictureSize> decoded = decoder->decodeWhole(*bytes);
        if (!decoded || !SizeFitsPlace(*decoded, place)) throw CannotLoad(path);
    }
    return bytes;
}

}  // namespace quavero
