// The lock of a data folder: taken on the folder itself (also read-only, with no file made),
// refused while another process holds it, with that process named with its bus, and free
// again once the holder has gone.

#include "core/FolderLock.h"
#include "support/Doubles.h"
#include "support/Faults.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quavero {
namespace {

using test::TempDir;

// Another process holding the folder's lock (util-linux flock) with a bus address of its own.
class Holder {
public:
    Holder(const std::string& folder, const char* bus) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            ::setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);
            // flock holds the lock itself while its command (which does not) runs.
            ::execlp("flock", "flock", "--exclusive", "--close", folder.c_str(), "sleep", "60",
                     nullptr);
            ::_exit(127);
        }
    }
    ~Holder() { stop(); }
    pid_t pid() const { return pid_; }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

FolderLock::Result TakeOnce(const std::string& folder) {
    FolderLock lock;
    return lock.take(folder);
}

// Waits for another process to take the lock; the lock that then found it held.
std::unique_ptr<FolderLock> FoundHeld(const std::string& folder) {
    for (int i = 0; i < 1000; ++i) {
        auto lock = std::make_unique<FolderLock>();
        if (lock->take(folder) == FolderLock::Result::Held) return lock;
        lock.reset();  // the other may take it now
        ::usleep(10000);
    }
    return nullptr;
}

TEST(FolderLock, IsHeldWhileItLivesAndMakesNoFile) {
    TempDir folder;
    {
        FolderLock lock;
        ASSERT_EQ(lock.take(folder.path()), FolderLock::Result::Taken);
        EXPECT_EQ(TakeOnce(folder.path()), FolderLock::Result::Held);
        // Another spelling of the same folder is the same lock.
        EXPECT_EQ(TakeOnce(folder.path() + "/."), FolderLock::Result::Held);
    }
    EXPECT_EQ(TakeOnce(folder.path()), FolderLock::Result::Taken);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(FolderLock, NamesTheHoldingProcessAndItsBusUntilItGoes) {
    TempDir folder;
    Holder holder(folder.path(), "unix:path=/run/other-bus");
    const std::unique_ptr<FolderLock> lock = FoundHeld(folder.path());
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->holder().pid, holder.pid());
    EXPECT_TRUE(lock->holder().ownUser);
    EXPECT_EQ(lock->holder().command, "flock");
    EXPECT_EQ(lock->holder().bus, "unix:path=/run/other-bus");
    holder.stop();
    EXPECT_EQ(FolderLock().take(folder.path()), FolderLock::Result::Taken);
}

TEST(FolderLock, AReadOnlyFolderIsLockedAndAMissingOneIsAFailure) {
    TempDir folder;
    EXPECT_EQ(TakeOnce(folder.path() + "/missing"), FolderLock::Result::Failed);
    const int status = test::InChild([&folder] {
        const std::string dir = folder.path();
        if (!test::PrivateMounts() ||
            ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            ::_exit(test::kChildNotSetUp);
        FolderLock lock;
        EXPECT_EQ(lock.take(dir), FolderLock::Result::Taken);
        ::umount(dir.c_str());
    });
    if (status == test::kChildNotSetUp) GTEST_SKIP() << "this machine allows no private mounts";
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace quavero
