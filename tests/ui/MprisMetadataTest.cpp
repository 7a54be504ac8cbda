/*
 * Checks how a track becomes the metadata map of the MPRIS standard, and how paths turn into file
 * addresses and back. The functions are called on the class itself, so no service object is
 * created here. One track record is filled in stages, and the map is built anew after each stage
 * to show which entries appear.
 */
#include "ui/MprisService.h"

#include <gtest/gtest.h>
#include <QDBusObjectPath>

namespace quavero::test {
namespace {

// What the desktop's media panel is told about a track.
TEST(MprisMetadata, DescribesTheTrackWithItsAddressByteForByte) {
    TrackInfo t;
    // A default record yields the track id alone, and that is the standard's reserved path for no
    // track.
    QVariantMap m = MprisService::trackMetadata(t);
    EXPECT_EQ(m.size(), 1);
    EXPECT_EQ(m.value("mpris:trackid").value<QDBusObjectPath>().path(),
              "/org/mpris/MediaPlayer2/TrackList/NoTrack");

    t = {true, 7, "/music/a b/t\xC3\xB6n #1 %.mp3", 187'250'000, "Title", "Artist", "", {}};
    m = MprisService::trackMetadata(t);
    EXPECT_EQ(m.value("mpris:trackid").value<QDBusObjectPath>().path(),
              "/org/mpris/MediaPlayer2/quavero/track/7");
    // MPRIS counts lengths in microseconds, so this is 187.25 seconds.
    EXPECT_EQ(m.value("mpris:length").toLongLong(), 187'250'000);
    // Slashes stay, while a space, # and % become %20, %23 and %25, and ö becomes its two UTF-8
    // bytes, %C3%B6.
    EXPECT_EQ(m.value("xesam:url").toString(), "file:///music/a%20b/t%C3%B6n%20%231%20%25.mp3");
    EXPECT_EQ(m.value("xesam:title").toString(), "Title");
    EXPECT_EQ(m.value("xesam:artist").toStringList(), QStringList{"Artist"});
    EXPECT_FALSE(m.contains("xesam:album")) << "no tag, no entry";
    for (const char* key : {"xesam:trackNumber", "xesam:discNumber", "xesam:albumArtist",
                            "xesam:genre", "mpris:artUrl"})
        EXPECT_FALSE(m.contains(key)) << key << ": no details, no entry";

    // The picture is given as a plain path and comes out as an escaped file address.
    t.details = {4, 2, "The Band", {"Rock", "Pop"}, "/home/u/.cache/quavero/ab 1.png"};
    m = MprisService::trackMetadata(t);
    EXPECT_EQ(m.value("xesam:trackNumber"), QVariant(4));
    EXPECT_EQ(m.value("xesam:discNumber"), QVariant(2));
    EXPECT_EQ(m.value("xesam:albumArtist").toStringList(), QStringList{"The Band"});
    EXPECT_EQ(m.value("xesam:genre").toStringList(), (QStringList{"Rock", "Pop"}));
    EXPECT_EQ(m.value("mpris:artUrl").toString(), "file:///home/u/.cache/quavero/ab%201.png");
}

TEST(MprisMetadata, FileAddressesGiveBackTheirPathsAndOthersNone) {
    for (std::string path : {"/music/a b/t\xC3\xB6n #1 %.mp3", "/odd/\xFF\xFE.wav", "/x.mp3"}) {
        SCOPED_TRACE(path);
        // Compared as bytes, since \xFF\xFE is not valid UTF-8 and a detour through text could
        // replace it.
        EXPECT_EQ(MprisService::pathOfFileUri(MprisService::fileUri(path)), path);
    }
    EXPECT_EQ(MprisService::pathOfFileUri("file://localhost/x%20y.mp3"), "/x y.mp3");
    for (const char* other : {"http://example.com/a.mp3", "file://otherhost/a.mp3", "a.mp3"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(MprisService::pathOfFileUri(other), std::nullopt);
    }
    // These name no file, as an empty path does, which an open refuses.
    for (const char* empty : {"", "file://", "file:", "file://localhost"}) {
        SCOPED_TRACE(empty);
        // The result holds an empty string, which differs from the nullopt of a foreign address.
        EXPECT_EQ(MprisService::pathOfFileUri(empty), "");
    }
}

}  // namespace
}  // namespace quavero::test
