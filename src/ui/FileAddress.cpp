#include "ui/FileAddress.h"

namespace quavero {

std::optional<std::string> LocalPathOfUrl(const QUrl& url) {
    if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
    const QString host = url.host();
    if (!host.isEmpty() && host != QStringLiteral("localhost")) return std::nullopt;
    // The escaped form keeps a byte that is no UTF-8 as its escape; decoding the escapes
    // here, not in QUrl, gives back the bytes themselves.
    const QByteArray bytes =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QUrl UrlOfBytes(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString escaped;
    escaped.reserve(static_cast<qsizetype>(text.size()));
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            escaped += QLatin1Char(c);
        } else {
            escaped += QLatin1Char('%');
            escaped += QLatin1Char(kHex[b >> 4]);
            escaped += QLatin1Char(kHex[b & 0xF]);
        }
    }
    return QUrl(escaped);
}

}  // namespace quavero
