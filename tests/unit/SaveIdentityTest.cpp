#include "support/Doubles.h"
#include "support/Faults.h"

#include "core/TextFile.h"
#include "formats/LyricsFile.h"
#include "formats/OptionsFile.h"
#include "formats/PlaylistFile.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace quavero::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// The three saves of the program, each through the code its command runs.
struct Save {
    const char* file;
    std::string oldBytes;
    std::string newBytes;
    std::function<void(AppFixture&)> run;
};

std::vector<Save> Saves() {
    return {
            {"playlist.dat", "/music/a.mp3\r\n", "/music/a.mp3\r\n/music/new.mp3\r\n",
             [](AppFixture& fx) {
                 fx.dialogs.willChoose("/music/new.mp3");
                 fx.main().mnuPlaylistAdd.click();
             }},
            {"options.dat", OptionsFileBytes({}), OptionsFileBytes({true, true, true}),
             [](AppFixture& fx) {
                 fx.ctx().trap.run([&] {
                     WriteOptionsFile(fx.ctx().dataFile(kOptionsFileName), {true, true, true});
                 });
             }},
            {"song.txt", "Old words\r\n", "New words, longer than the old ones\r\n\r\n",
             [](AppFixture& fx) {
                 fx.ctx().trap.run([&] {
                     WriteLyricsFile(fx.folder.file("song.txt"),
                                     "New words, longer than the old "
                                     "ones\r\n");
                 });
             }},
    };
}

struct Started {
    AppFixture fx;
    explicit Started(const std::vector<Save>& saves) {
        for (const Save& s : saves) fx.folder.write(s.file, s.oldBytes);
        fx.start();
    }
};

// An access list that lets uid 1234 read and write, as the file system stores it: version 2,
// then (tag, permissions, id) entries.
std::string AccessList() {
    std::string out;
    auto u16 = [&](unsigned v) { out += char(v & 0xFF), out += char(v >> 8); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    u32(2);
    const std::uint32_t any = 0xFFFFFFFF;
    const struct {
        unsigned tag, perm;
        std::uint32_t id;
    } entries[] = {{0x01, 6, any}, {0x02, 6, 1234}, {0x04, 4, any}, {0x10, 6, any}, {0x20, 0, any}};
    for (const auto& e : entries) {
        u16(e.tag);
        u16(e.perm);
        u32(e.id);
    }
    return out;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

// Runs the body in a child process as the user nobody; its exit status is 0 when its checks
// passed.
int AsNobody(const std::function<void()>& body) {
    return InChild([&] {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(kChildNotSetUp);
        body();
    });
}

// A file with a second name is rewritten where it is: the same inode, both names see the
// new bytes.
TEST(SaveIdentityTest, HardLinksStay) {
    const auto saves = Saves();
    Started s(saves);
    for (const Save& save : saves) {
        SCOPED_TRACE(save.file);
        const std::string path = s.fx.folder.file(save.file);
        const std::string other = s.fx.folder.file(std::string("other name of ") + save.file);
        fs::create_hard_link(path, other);
        const ino_t inode = StatOf(path).st_ino;
        save.run(s.fx);
        EXPECT_TRUE(s.fx.dialogs.errorReports().empty());
        EXPECT_EQ(StatOf(path).st_ino, inode);
        EXPECT_EQ(StatOf(path).st_nlink, 2u);
        EXPECT_EQ(s.fx.folder.read(save.file), save.newBytes);
        EXPECT_EQ(s.fx.folder.read(std::string("other name of ") + save.file), save.newBytes);
    }
}

// A file with one name is replaced by a new one (crash-safe), which takes the old one's
// mode, owner, group and extended attributes.
TEST(SaveIdentityTest, AReplacedFileKeepsModeOwnerGroupAndAttributes) {
    const auto saves = Saves();
    Started s(saves);
    const bool root = ::geteuid() == 0;
    for (const Save& save : saves) {
        SCOPED_TRACE(save.file);
        const std::string path = s.fx.folder.file(save.file);
        ::chmod(path.c_str(), 0640);
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
        }
        const bool attr = ::setxattr(path.c_str(), "user.quavero", "kept", 4, 0) == 0;
        const std::string acl = AccessList();
        const bool hasAcl =
                ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
        const ino_t inode = StatOf(path).st_ino;
        const mode_t mode = StatOf(path).st_mode & 07777;  // 0640, or 0660 with the list's mask
        save.run(s.fx);
        EXPECT_TRUE(s.fx.dialogs.errorReports().empty());
        const struct stat now = StatOf(path);
        EXPECT_NE(now.st_ino, inode);  // written beside and renamed
        EXPECT_EQ(now.st_mode & 07777, mode);
        if (root) {
            EXPECT_EQ(now.st_uid, 1234u);
            EXPECT_EQ(now.st_gid, 5678u);
        }
        if (attr) {
            char value[8] = {};
            EXPECT_EQ(::getxattr(path.c_str(), "user.quavero", value, sizeof value), 4);
            EXPECT_STREQ(value, "kept");
        }
        if (hasAcl) {
            std::string now(64, '\0');
            const ssize_t n =
                    ::getxattr(path.c_str(), "system.posix_acl_access", now.data(), now.size());
            ASSERT_GT(n, 0);
            now.resize(static_cast<std::size_t>(n));
            EXPECT_EQ(now, acl);  // uid 1234 may still read and write it
        }
        EXPECT_EQ(s.fx.folder.read(save.file), save.newBytes);
    }
}

// A writable file in a folder where the user may make no new file, and a file whose owner
// the user cannot give a new one: both are written in place and keep their owner.
TEST(SaveIdentityTest, NoTemporaryOrNoOwnerMeansWritingInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const auto saves = Saves();
    for (bool folderWritable : {false, true}) {
        SCOPED_TRACE(folderWritable ? "owner cannot be kept" : "folder takes no temporary");
        Started s(saves);
        const std::string dir = s.fx.folder.path();
        ::chmod(dir.c_str(), folderWritable ? 0777 : 0755);
        std::vector<ino_t> inodes;
        for (const Save& save : saves) {
            const std::string path = s.fx.folder.file(save.file);
            // Another user's file that nobody may write, or nobody's own file.
            ASSERT_EQ(::chown(path.c_str(), folderWritable ? 0 : kNobody, 0), 0);
            ::chmod(path.c_str(), 0666);
            inodes.push_back(StatOf(path).st_ino);
        }
        const int status = AsNobody([&] {
            for (const Save& save : saves) save.run(s.fx);
            EXPECT_TRUE(s.fx.dialogs.errorReports().empty()) << s.fx.dialogs.errorReports().front();
        });
        EXPECT_EQ(status, 0);
        for (std::size_t i = 0; i < saves.size(); ++i) {
            SCOPED_TRACE(saves[i].file);
            const struct stat now = StatOf(s.fx.folder.file(saves[i].file));
            EXPECT_EQ(now.st_ino, inodes[i]);
            EXPECT_EQ(now.st_uid, folderWritable ? 0u : kNobody);
            EXPECT_EQ(now.st_mode & 07777, 0666u);
            EXPECT_EQ(s.fx.folder.read(saves[i].file), saves[i].newBytes);
        }
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().string().find(".saving-"), std::string::npos) << e.path();
    }
}

// Written in place, the new content's room is reserved before a byte changes: on a full
// disk a save that needs more room fails and leaves the file whole; one that fits in the old
// room (options.dat keeps its 15 bytes) still goes through.
TEST(SaveIdentityTest, AFullDiskLeavesALinkedFileWhole) {
    const int status = InChild([] {
        AppFixture fx;
        const std::string dir = fx.folder.path();
        if (!PrivateMounts() || ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=4m") != 0)
            ::_exit(kChildNotSetUp);
        CopyPictures(QUAVERO_ASSET_DIR, dir);
        // New contents larger than the page the old one takes, so they need new room.
        auto saves = Saves();
        const std::string big(9000, 'w');
        saves[0].run = [big](AppFixture& f) {
            f.dialogs.willChoose("/music/" + big + ".mp3");
            f.main().mnuPlaylistAdd.click();
        };
        saves[2].run = [big](AppFixture& f) {
            f.ctx().trap.run([&] { WriteLyricsFile(f.folder.file("song.txt"), big); });
        };
        for (const Save& save : saves) {
            fx.folder.write(save.file, save.oldBytes);
            fs::create_hard_link(fx.folder.file(save.file),
                                 fx.folder.file(std::string("link ") + save.file));
        }
        fx.start();
        ASSERT_TRUE(FillToTheLastByte(fx.folder.file("filler")));
        for (const Save& save : saves) save.run(fx);
        const auto reports = fx.dialogs.errorReports();
        EXPECT_EQ(reports.size(), 2u);
        for (const std::string& r : reports)
            EXPECT_EQ(r.rfind("Error Source: Quavero\r\nError Number: 28\r\n", 0), 0u) << r;
        EXPECT_EQ(fx.folder.read("playlist.dat"), saves[0].oldBytes);
        EXPECT_EQ(fx.folder.read("options.dat"), saves[1].newBytes);
        EXPECT_EQ(fx.folder.read("song.txt"), saves[2].oldBytes);
        EXPECT_EQ(fx.folder.read("link song.txt"), saves[2].oldBytes);
        ::umount(dir.c_str());
    });
    if (status == kChildNotSetUp) GTEST_SKIP() << "no private mounts";
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace quavero::test
