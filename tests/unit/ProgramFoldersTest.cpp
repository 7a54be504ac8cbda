/*
 * Checks where the program finds its files: the user's data and cache folders derived from
 * environment values, the form that keeps everything in one folder, and the installed form whose
 * pictures and data live apart. The first tests compare computed paths only. The InstalledForm
 * tests run the program with its folders replaced and then look on disk at what was made, read or
 * left alone. The replacement must come before the start, which is when the data folder is made
 * and the data files are read.
 */
#include "support/Doubles.h"

#include "core/ProgramFolders.h"
#include "formats/PlaylistFile.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <set>

namespace quavero::test {
namespace {

namespace fs = std::filesystem;

// A null pointer stands for a variable that is not set and "" for one that is set but empty; the
// rule treats both alike and goes on to the next source.
struct DataFolderCase {
    const char* xdgConfigHome;
    const char* home;
    std::string folder;
};

class UserDataFolderTest : public ::testing::TestWithParam<DataFolderCase> {};

TEST_P(UserDataFolderTest, FollowsTheXdgRule) {
    EXPECT_EQ(UserDataFolder(GetParam().xdgConfigHome, GetParam().home), GetParam().folder);
}

// Asks the account database and not HOME, so the expected folder is right even when the tests
// themselves run with a changed HOME.
std::string AccountHome() { return ::getpwuid(::getuid())->pw_dir; }

// An absolute XDG_CONFIG_HOME wins, then HOME with .config, then the account's home with .config.
// A slash at the end is not doubled: /cfg/ gives /cfg/quavero.
INSTANTIATE_TEST_SUITE_P(
        Cases, UserDataFolderTest,
        ::testing::Values(DataFolderCase{"/cfg", "/home/u", "/cfg/quavero"},
                          DataFolderCase{"/my config", "/home/u", "/my config/quavero"},
                          DataFolderCase{"/cfg/", "/home/u", "/cfg/quavero"},
                          DataFolderCase{nullptr, "/home/u/", "/home/u/.config/quavero"},
                          DataFolderCase{nullptr, "/home/u", "/home/u/.config/quavero"},
                          DataFolderCase{"", "/home/u", "/home/u/.config/quavero"},
                          // The rule ignores a relative XDG_CONFIG_HOME.
                          DataFolderCase{"cfg", "/home/u", "/home/u/.config/quavero"},
                          DataFolderCase{nullptr, nullptr, AccountHome() + "/.config/quavero"},
                          DataFolderCase{nullptr, "", AccountHome() + "/.config/quavero"}));

// The cache folder follows the same rule with its own variable, in both forms.
TEST(ProgramFolders, TheCacheFolderFollowsTheXdgRule) {
    struct Row {
        const char* xdgCacheHome;
        const char* home;
        std::string folder;
    };
    for (const Row& r : {Row{"/c", "/home/u", "/c/quavero"}, Row{"/c/", "/home/u", "/c/quavero"},
                         Row{nullptr, "/home/u", "/home/u/.cache/quavero"},
                         Row{"c", "/home/u", "/home/u/.cache/quavero"},
                         Row{"", "", AccountHome() + "/.cache/quavero"}}) {
        // The rows have no names, so a failure is told apart by the folder it expected.
        SCOPED_TRACE(r.folder);
        EXPECT_EQ(UserCacheFolder(r.xdgCacheHome, r.home), r.folder);
    }
}

TEST(ProgramFolders, OneAppFolderHoldsPicturesAndDataFiles) {
    const ProgramFolders portable("/opt/Quavero folder");
    EXPECT_EQ(portable.picture("standardPlay.gif"), "/opt/Quavero folder/standardPlay.gif");
    EXPECT_EQ(portable.dataFile("options.dat"), "/opt/Quavero folder/options.dat");
}

TEST(ProgramFolders, InstalledFormReadsPicturesFromShareAndDataFromTheEnvironment) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string kept = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    // The environment is read during this call. The variable is put back before the checks, and
    // dataFile() must still answer with /tmp/cfg.
    const ProgramFolders installed = InstalledFolders("/usr/bin", "../share/quavero");
    // Unset again if it was unset before, since an empty value is not the same state for the tests
    // that follow in this process.
    old ? ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    // The relative part is joined as text, and its two dots are not resolved.
    EXPECT_EQ(installed.picture("schemeBW.bmp"), "/usr/bin/../share/quavero/schemeBW.bmp");
    EXPECT_EQ(installed.dataFile("playlist.dat"), "/tmp/cfg/quavero/playlist.dat");
}

// Paths relative to the folder, subfolders included. A set makes the comparison independent of the
// order in which the directory is read.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.insert(e.path().lexically_relative(folder).string());
    return names;
}

// The installed form: pictures in one folder that the program only reads, the data files in
// a configuration folder that does not exist before the first start.
class InstalledForm : public ::testing::Test {
protected:
    InstalledForm() {
        fs::create_directories(pictures);
        CopyPictures(QUAVERO_ASSET_DIR, pictures);
        // Only the pictures folder exists by now; making the data folder is left to the start.
        fx.folders = ProgramFolders(pictures.string(), data.string());
    }
    AppFixture fx;
    // Members are initialised in the order they are declared: root needs fx, and the two paths
    // below need root. As root is the fixture's own folder, fx.folder can reach the data files by
    // relative names.
    fs::path root{fx.folder.path()};
    fs::path pictures = root / "share/quavero";
    fs::path data = root / "home/.config/quavero";
};

TEST_F(InstalledForm, FirstStartMakesThePrivateDataFolderAndOptionsFile) {
    const auto before = Listing(pictures);
    fx.start();
    EXPECT_TRUE(fx.dialogs.boxes.empty());
    ASSERT_TRUE(fs::is_directory(data));
    // The missing parents must be as private as the data folder itself, so home, .config and
    // quavero are each checked for mode 0700.
    for (const fs::path& made : {data, data.parent_path(), data.parent_path().parent_path()})
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
    EXPECT_EQ(fx.folder.read("home/.config/quavero/options.dat"), " 0 \r\n 0 \r\n 0 \r\n");
    // The transport pictures of an open file come from their own folder.
    fx.open("/m/a.mp3");
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
    EXPECT_EQ(fx.main().imgPlay.picture(), (pictures / "standardPlay.gif").string());
    // The first start writes the options file but no playlist.dat, as nothing has been added yet.
    EXPECT_EQ(Listing(data), std::set<std::string>{"options.dat"});
    EXPECT_EQ(Listing(pictures), before);
}

TEST_F(InstalledForm, PlaylistAndOptionsAreKeptInTheDataFolder) {
    // The mode a new folder gets depends on the umask, so it is set to exactly 0755 for the
    // permission check at the end.
    fs::create_directories(data);
    ::chmod(data.c_str(), 0755);
    fx.folder.write("home/.config/quavero/options.dat", " 1 \r\n 0 \r\n 0 \r\n");
    fx.folder.write("home/.config/quavero/playlist.dat", "/m/a.mp3\r\n");
    // Turned off first, so that finding it on after the start can only come from the 1 in
    // options.dat.
    fx.engine.setAutoStart(false);
    fx.start();
    EXPECT_TRUE(fx.engine.autoStart());
    EXPECT_EQ(fx.main().lstPlaylist.items(), std::vector<std::string>{"/m/a.mp3"});
    fx.dialogs.willChoose("/m/b.mp3");
    fx.main().mnuPlaylistAdd.click();
    EXPECT_EQ(fx.folder.read("home/.config/quavero/playlist.dat"), "/m/a.mp3\r\n/m/b.mp3\r\n");
    // An existing folder keeps its permissions.
    EXPECT_EQ(fs::status(data).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec);
    EXPECT_FALSE(fs::exists(pictures / "playlist.dat"));
}

TEST_F(InstalledForm, ADataFolderThatCannotBeMadeIsReportedAndTheWindowStillOpens) {
    // A plain file in the place of a parent folder stops the creation for every user, even root,
    // whom missing permissions would not stop.
    fx.folder.write("home", "a file where the home folder should be");
    fx.start();
    ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_EQ(fx.dialogs.errorReports()[0],
              "Error Source: Quavero\r\nError Number: 20\r\nError Description: \r\n"
              "Not a directory: " +
                      (root / "home/.config").string());
    // The default button style is in place, so the start went on after the report.
    EXPECT_EQ(fx.state().ButtonStyle, "standard");
}

}  // namespace
}  // namespace quavero::test
