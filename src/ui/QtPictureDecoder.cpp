#include "ui/QtPictureDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstdint>

namespace quavero {

namespace {

std::uint32_t Le(std::string_view b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(b[at + k]);
    return v;
}

unsigned char At(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }

// Skips a run of GIF data sub-blocks (each a length byte and that many bytes, ended by a
// zero length); false when the bytes end first.
bool SkipSubBlocks(std::string_view b, std::size_t& i) {
    while (i < b.size()) {
        const std::size_t n = At(b, i++);
        if (n == 0) return true;
        i += n;
    }
    return false;
}

bool GifComplete(std::string_view b) {
    std::size_t i = 13;
    if (At(b, 10) & 0x80) i += 3u << ((At(b, 10) & 7) + 1);  // global colour table
    bool image = false;
    while (i < b.size()) {
        const unsigned char kind = At(b, i++);
        if (kind == 0x3B) return image;  // the trailer
        if (kind == 0x21) {              // an extension: its label, then sub-blocks
            if (++i > b.size() || !SkipSubBlocks(b, i)) return false;
        } else if (kind == 0x2C) {       // an image: descriptor, colour table, LZW data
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
    const std::uint64_t offset = Le(b, 10, 4);
    if (Le(b, 14, 4) == 12) {  // the OS/2 header: 16-bit sizes, no compression
        const std::uint64_t rows = Le(b, 20, 2);
        const std::uint64_t stride = (std::uint64_t(Le(b, 18, 2)) * Le(b, 24, 2) + 31) / 32 * 4;
        return offset >= 26 && offset + stride * rows <= b.size();
    }
    if (b.size() < 30) return false;
    const std::uint64_t width = Le(b, 18, 4);
    const std::int32_t h = static_cast<std::int32_t>(Le(b, 22, 4));
    const std::uint64_t height = h < 0 ? -static_cast<std::int64_t>(h) : h;
    const std::uint64_t bits = Le(b, 28, 2);
    const std::uint32_t compression = b.size() >= 34 ? Le(b, 30, 4) : 0;
    const std::uint64_t sizeImage = b.size() >= 38 ? Le(b, 34, 4) : 0;
    std::uint64_t pixels = 0;
    if (compression == 0 || compression == 3)  // rows of pixels, each padded to 4 bytes
        pixels = (width * bits + 31) / 32 * 4 * height;
    else
        pixels = sizeImage;  // run-length data: the size the header gives
    return offset >= 26 && offset + pixels <= b.size();
}

bool PngComplete(std::string_view b) {
    std::size_t i = 8;
    while (i + 12 <= b.size()) {
        const std::uint64_t length = (std::uint64_t(At(b, i)) << 24) | (At(b, i + 1) << 16) |
                                     (At(b, i + 2) << 8) | At(b, i + 3);
        const std::string_view type = b.substr(i + 4, 4);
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

std::optional<PictureSize> QtPictureDecoder::decodeWhole(std::string_view bytes) {
    if (!PictureDataComplete(bytes)) return std::nullopt;
    QByteArray data =
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    if (!reader.read(&image) || image.isNull()) return std::nullopt;
    return PictureSize{image.width(), image.height()};
}

}  // namespace quavero
