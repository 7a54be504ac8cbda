/*
 * Reports a picture's size only when its data passes a completeness check and Qt then decodes it;
 * otherwise the result is nullopt.
 */
#include "ui/QtPictureDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace quavero {

std::optional<PictureSize> QtPictureDecoder::decodeWhole(std::string_view bytes) {
    if (!PictureDataComplete(bytes)) return std::nullopt;
    // No copy is made, so bytes must stay alive until the read is done.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    if (!reader.read(&image) || image.isNull()) return std::nullopt;
    return PictureSize{image.width(), image.height()};
}

}  // namespace quavero
