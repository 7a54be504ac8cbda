#pragma once

#include <QUrl>

#include <optional>
#include <string>
#include <string_view>

namespace quavero {

// The local path that a file:// address names, byte for byte: each escape stands for one
// byte of the name, which need not be UTF-8. Nothing for any other address, or for a file
// on another host.
std::optional<std::string> LocalPathOfUrl(const QUrl& url);

// An address given as bytes, such as a command-line word: the bytes that are not printable
// ASCII are escaped first, so none is lost to decoding.
QUrl UrlOfBytes(std::string_view text);

}  // namespace quavero
