/*
 * Judges GIF, BMP and PNG data by reading the raw header fields, without decoding pixels.
 * LoadPicture reads the file, takes the stated size from HeaderPictureSize, holds it against the
 * place with SizeFitsPlace, and only then lets a decoder work on the bytes. PictureDataComplete is
 * a separate check that LoadPicture does not call: it picks a format by its signature and follows
 * that format's own lengths to the end. Both entry points test the buffer's length before they
 * read fixed offsets, and the helpers rely on that.
 */
#include "core/Picture.h"

#include "core/AppError.h"
#include "core/FileLimits.h"
#include "core/TextFile.h"

#include <algorithm>
#include <cstdint>

namespace quavero {

namespace {

// Reads n bytes, at most 4, lowest byte first, as GIF and BMP store numbers: 2C 01 gives 0x012C,
// 300. The caller makes sure that at + n lies within the data.
std::uint32_t Le(std::string_view b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(b[at + k]);
    return v;
}

// PNG stores its numbers highest byte first.
std::uint32_t Be32(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(b[at + k]);
    return v;
}

AppError CannotLoad(const std::string& path) {
    return AppError(kOwnSource, runtime_error_number::kInvalidPicture, "Invalid picture: " + path);
}

unsigned char At(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }

// Skips a run of GIF data sub-blocks (each a length byte and that many bytes, ended by a
// zero length); false when the bytes end first.
bool SkipSubBlocks(std::string_view b, std::size_t& i) {
    while (i < b.size()) {
        const std::size_t n = At(b, i++);
        if (n == 0) return true;
        // This may carry i past the end; the loop then stops and the data counts as cut off.
        i += n;
    }
    return false;
}

// Needs the 13 bytes of signature and screen descriptor that PictureDataComplete has checked. A
// trailer reached before any image still gives false.
bool GifComplete(std::string_view b) {
    std::size_t i = 13;
    // The low three bits give the table's size: 7 means 3 << 8, which is 768 bytes for 256 colours
    // of three bytes.
    if (At(b, 10) & 0x80) i += 3u << ((At(b, 10) & 7) + 1);  // global colour table
    bool image = false;
    while (i < b.size()) {
        const unsigned char kind = At(b, i++);
        if (kind == 0x3B) return image;  // the trailer
        if (kind == 0x21) {              // an extension: its label, then sub-blocks
            if (++i > b.size() || !SkipSubBlocks(b, i)) return false;
        } else if (kind == 0x2C) {  // an image: descriptor, colour table, LZW data
            // The descriptor is nine bytes after its marker, and the last of them holds the colour
            // table flags.
            if (i + 9 > b.size()) return false;
            const unsigned char flags = At(b, i + 8);
            i += 9;
            if (flags & 0x80) i += 3u << ((flags & 7) + 1);
            if (++i > b.size() || !SkipSubBlocks(b, i)) return false;  // code size, data
            image = true;
        } else {
            return false;
        }
    }
    return false;
}

bool BmpComplete(std::string_view b) {
    if (b.size() < 26) return false;
    // Held in 64 bits, so that adding the pixel size to a large offset does not wrap.
    const std::uint64_t offset = Le(b, 10, 4);
    if (Le(b, 14, 4) == 12) {  // the OS/2 header: 16-bit sizes, no compression
        const std::uint64_t rows = Le(b, 20, 2);
        // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
        // is 3 words, so 12 bytes.
        const std::uint64_t stride = (std::uint64_t(Le(b, 18, 2)) * Le(b, 24, 2) + 31) / 32 * 4;
        return offset >= 26 && offset + stride * rows <= b.size();
    }
    if (b.size() < 30) return false;
    const std::uint64_t width = Le(b, 18, 4);
    const std::int32_t h = static_cast<std::int32_t>(Le(b, 22, 4));
    // A negative height marks rows stored from the top down. It is widened before the sign
    // changes, since the lowest 32-bit value has no positive counterpart.
    const std::uint64_t height = h < 0 ? -static_cast<std::int64_t>(h) : h;
    const std::uint64_t bits = Le(b, 28, 2);
    // Headers too short to hold these fields count as uncompressed, with no stated size.
    const std::uint32_t compression = b.size() >= 34 ? Le(b, 30, 4) : 0;
    const std::uint64_t sizeImage = b.size() >= 38 ? Le(b, 34, 4) : 0;
    std::uint64_t pixels = 0;
    if (compression == 0 || compression == 3)  // rows of pixels, each padded to 4 bytes
        pixels = (width * bits + 31) / 32 * 4 * height;
    else pixels = sizeImage;  // run-length data: the size the header gives
    return offset >= 26 && offset + pixels <= b.size();
}

bool PngComplete(std::string_view b) {
    std::size_t i = 8;
    while (i + 12 <= b.size()) {
        const std::uint64_t length = (std::uint64_t(At(b, i)) << 24) | (At(b, i + 1) << 16) |
                                     (At(b, i + 2) << 8) | At(b, i + 3);
        const std::string_view type = b.substr(i + 4, 4);
        // A chunk is its length, type, data and checksum, 12 bytes besides the data. An IEND
        // counts only when its checksum is there too.
        i += 12 + length;
        if (i > b.size()) return false;
        if (type == "IEND") return true;
    }
    return false;
}

}  // namespace

bool PictureDataComplete(std::string_view b) {
    if (b.size() >= 13 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"))
        return GifComplete(b);
    if (b.size() >= 2 && b.substr(0, 2) == "BM") return BmpComplete(b);
    if (b.size() >= 8 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n") return PngComplete(b);
    return false;
}

std::optional<PictureSize> HeaderPictureSize(std::string_view b) {
    auto fits = [](std::uint64_t w, std::uint64_t h) -> std::optional<PictureSize> {
        // Sizes of zero, or too large for an int, are refused here, so the casts below keep their
        // value.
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
    // The first chunk's data begins at byte 16, after the signature, length and type, and opens
    // with width and height.
    if (b.size() >= 24 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n")
        return fits(Be32(b, 16), Be32(b, 20));
    return std::nullopt;
}

// A 16 by 16 place takes pictures up to 128 by 128. A place side below 1 counts as 1, and long
// long keeps the product from overflowing.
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
    // A format whose header is not read here stops at this point, even if the decoder could read
    // it.
    if (!header || !SizeFitsPlace(*header, place)) throw CannotLoad(path);
    if (decoder) {
        const std::optional<PictureSize> decoded = decoder->decodeWhole(*bytes);
        // The decoder's own size is held to the same bound, as it need not agree with the
        // header's.
        if (!decoded || !SizeFitsPlace(*decoded, place)) throw CannotLoad(path);
    }
    return bytes;
}

}  // namespace quavero
