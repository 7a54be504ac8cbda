#pragma once

#include "core/AppError.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quavero {

// Saves one file at a time off the user-interface thread, in the order asked. A save asked
// while another is being written waits; a newer one replaces a save that has not begun, since
// only the newest content matters. Each save still goes through WriteFileAtomically, so the
// file on disk is always the old one or a new one, whole. A failure reaches the user-interface
// thread through `post`; once the saver is being destroyed (the program ends) it is written to
// standard error instead, since no window is left to show it.
class BackgroundSaver {
public:
    using Post = std::function<void(std::function<void()>)>;
    using OnError = std::function<void(const AppError&)>;

    explicit BackgroundSaver(Post post) : post_(std::move(post)) {}
    // Waits until every save asked has been written.
    ~BackgroundSaver();
    BackgroundSaver(const BackgroundSaver&) = delete;
    BackgroundSaver& operator=(const BackgroundSaver&) = delete;

    // `bytes` runs on the saving thread and makes the content; `onError` on the
    // user-interface thread.
    void save(std::string path, std::function<std::string()> bytes, OnError onError);
    // Whether nothing is being written or waits to be.
    bool idle() const;
    // Blocks until every save asked so far has been written.
    void wait();

private:
    struct Job {
        std::string path;
        std::function<std::string()> bytes;
        OnError onError;
    };
    void run();
    void fail(const Job& job, const AppError& e);

    Post post_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::optional<Job> next_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;
    // Posted reports check it: none is shown once the saver is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quavero
