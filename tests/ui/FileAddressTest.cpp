// The file:// addresses of a playlist file are decoded by the logic, without Qt; they must
// name the same bytes as the addresses of the command line and of drops, which Qt's QUrl
// reads.

#include "formats/ListFiles.h"
#include "ui/FileAddress.h"

#include <gtest/gtest.h>

namespace quavero {
namespace {

TEST(FileAddresses, APlaylistsAddressNamesWhatTheCommandLinesNames) {
    for (const char* address :
         {"file:///m/Caf%C3%A9%20del%20mar.mp3", "file:///m/%FF%fe.wav", "file:///m/\xFF\xFE 2.wav",
          "file:///m/Café 2.wav", "file://localhost/m/x.mp3", "FILE:///m/A.mp3",
          "file:/m/short.mp3", "file:///m/a%2.mp3", "file:///m/a.mp3?query#part",
          "file:///m/five%20%235.wav", "file:///m/a/../b.mp3", "file://other.host/m/x.mp3",
          "http://example.com/a.mp3", "file:///m/%2F.mp3"}) {
        EXPECT_EQ(LocalPathOfFileUri(address), LocalPathOfUrl(UrlOfBytes(address))) << address;
    }
}

}  // namespace
}  // namespace quavero
