#pragma once

// The means of the tests that bring faults about: a child process for what changes the
// process for good (its user, its mounts), a mount namespace of its own, a full disk.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace quavero::test {

// The status of a child that could not set itself up (the test then skips).
inline constexpr int kChildNotSetUp = 77;

// Runs the body in a child process and returns its exit status: 0 when its checks passed,
// 1 when one failed (the child prints which), 128 + the signal's number when one ended it.
inline int InChild(const std::function<void()>& body) {
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        body();
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A mount namespace of this process's own, so mounts made from here on stay private.
inline bool PrivateMounts() {
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Fills the file system of a new file at the path to its last byte.
inline bool FillToTheLastByte(const std::string& path) {
    std::FILE* filler = std::fopen(path.c_str(), "wb");
    if (!filler) return false;
    std::setvbuf(filler, nullptr, _IONBF, 0);
    static const char block[4096] = {};
    while (std::fwrite(block, 1, sizeof block, filler) == sizeof block) {}
    while (std::fwrite(block, 1, 1, filler) == 1) {}
    std::fclose(filler);
    return true;
}

}  // namespace quavero::test
