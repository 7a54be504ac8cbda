// The file named to the engine to follow the playing one is, in each case, the one that the
// end of the track then opens (or plays again), whatever changed before the end.

#include "player/PositionRules.h"
#include "support/Doubles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quavero::test {
namespace {

struct NextCase {
    const char* name;
    std::vector<std::string> entries;
    int played;  // the entry played from the list; -1: /m/x.wav through File > Open
    std::function<void(AppFixture&)> before;  // what the user does before the end
    std::string expected;                     // the file that follows; empty: none
};

class NextTrackTest : public ::testing::TestWithParam<NextCase> {};

TEST_P(NextTrackTest, TheNamedFileIsTheOneTheEndOpens) {
    const NextCase& c = GetParam();
    AppFixture fx;
    std::string list;
    for (const auto& e : c.entries) list += e + "\r\n";
    if (!c.entries.empty()) fx.folder.write("playlist.dat", list);
    fx.start();
    FrmMain& f = fx.main();
    if (c.played >= 0) {
        f.lstPlaylist.setListIndex(c.played);
        f.lstPlaylist.dblClick();
    } else {
        fx.open("/m/x.wav");
        f.mnuPlayPlay.click();
    }
    fx.runEvents();
    ASSERT_EQ(fx.engine.playState(), MediaEngine::kPlaying);
    if (c.before) c.before(fx);
    fx.runEvents();
    const std::vector<std::string> chain = fx.engine.nextFiles;
    const std::string named = chain.empty() ? std::string() : chain.front();
    EXPECT_EQ(named, c.expected);

    fx.engine.calls.clear();
    fx.engine.endOfStream();
    fx.runEvents();
    // Opened, or played once more (Repeat).
    const bool plays = fx.engine.playState() == MediaEngine::kPlaying;
    EXPECT_EQ(plays ? fx.engine.fileName() : std::string(), named);
    // What was named after the first is what is named now, after it.
    if (plays && chain.size() > 1) {
        ASSERT_FALSE(fx.engine.nextFiles.empty());
        EXPECT_EQ(fx.engine.nextFiles.front(), chain[1]);
    }
}

void Select(AppFixture& fx, int i) { fx.main().lstPlaylist.userSelect(i); }

const std::vector<std::string> kThree{"/m/a.wav", "/m/b.wav", "/m/c.wav"};

INSTANTIATE_TEST_SUITE_P(
        Cases, NextTrackTest,
        ::testing::Values(NextCase{"TheEntryAfter", kThree, 0, nullptr, "/m/b.wav"},
                          NextCase{"WrapsFromTheLast", kThree, 2, nullptr, "/m/a.wav"},
                          NextCase{"ReselectedBeforeTheEnd", kThree, 0,
                                   [](AppFixture& fx) { Select(fx, 1); }, "/m/c.wav"},
                          NextCase{"SelectionCleared", kThree, 1,
                                   [](AppFixture& fx) { Select(fx, -1); }, "/m/a.wav"},
                          NextCase{"RepeatChecked", kThree, 1,
                                   [](AppFixture& fx) { fx.main().mnuPlayRepeat.click(); },
                                   "/m/b.wav"},  // played once more
                          NextCase{"RepeatCheckedAndUnchecked", kThree, 1,
                                   [](AppFixture& fx) {
                                       fx.main().mnuPlayRepeat.click();
                                       fx.main().mnuPlayRepeat.click();
                                   },
                                   "/m/c.wav"},
                          NextCase{"EntryRemoved", kThree, 0,
                                   [](AppFixture& fx) {
                                       Select(fx, 1);
                                       fx.main().mnuPlaylistRemove.click();
                                   },
                                   "/m/a.wav"},
                          NextCase{"EntryAdded", kThree, 0,
                                   [](AppFixture& fx) {
                                       fx.dialogs.willChoose("/m/d.wav");
                                       fx.main().mnuPlaylistAdd.click();
                                   },
                                   "/m/a.wav"},
                          NextCase{"ListEmptiedButTheOpenFile",
                                   {"/m/a.wav"},
                                   0,
                                   [](AppFixture& fx) { fx.main().lstPlaylist.clear(); },
                                   ""},
                          NextCase{"NoListAtAll", {}, -1, nullptr, ""}),
        [](const auto& info) { return std::string(info.param.name); });

// The rule itself, for the cases the list cannot show.
TEST(NextAtEndOfTrack, Rule) {
    using K = NextAtEnd::Kind;
    EXPECT_EQ(NextAtEndOfTrack(true, 0, -1), (NextAtEnd{K::Again, -1}));
    EXPECT_EQ(NextAtEndOfTrack(false, 0, -1), (NextAtEnd{K::Nothing, -1}));
    EXPECT_EQ(NextAtEndOfTrack(false, 1, 0), (NextAtEnd{K::Entry, 0}));
    EXPECT_EQ(NextAtEndOfTrack(false, 3, -1), (NextAtEnd{K::Entry, 0}));
    EXPECT_EQ(NextAtEndOfTrack(false, 3, 1), (NextAtEnd{K::Entry, 2}));
}

}  // namespace
}  // namespace quavero::test
