/*
 * Hands file writes to one worker thread, started by the first save, through a single pending slot
 * guarded by a mutex. save() fills the slot and wakes run(), which takes the job, writes it and
 * then signals wait(). A failed write goes through fail() to the caller's handler or to standard
 * error.
 */
#include "core/BackgroundSaver.h"

#include "core/TextFile.h"

#include <cstdio>
#include <new>

namespace quavero {

BackgroundSaver::~BackgroundSaver() {
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void BackgroundSaver::save(std::string path, std::function<std::string()> bytes, OnError onError) {
    {
        std::unique_lock lock(mutex_);
        // While A is being written, saving B and then C leaves only C in the slot.
        next_ = Job{std::move(path), std::move(bytes), std::move(onError)};
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

bool BackgroundSaver::idle() const {
    std::unique_lock lock(mutex_);
    return !next_ && !writing_;
}

void BackgroundSaver::wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !next_ && !writing_; });
}

void BackgroundSaver::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return next_ || stopping_; });
        // Stopping still writes what was asked.
        if (!next_) break;
        // Emptying the slot and setting writing_ under one lock keeps idle() and wait() from
        // seeing a moment with neither set.
        Job job = std::move(*next_);
        next_.reset();
        writing_ = true;
        // Released so save() can queue a newer job during the write, and because fail() locks the
        // same non-recursive mutex.
        lock.unlock();
        try {
            WriteFileAtomically(job.path, job.bytes());
        } catch (const AppError& e) {
            fail(job, e);
        } catch (const std::bad_alloc&) {
            fail(job, AppError(kOwnSource, 7, "Out of memory"));
        } catch (const std::exception& e) {
            fail(job, AppError(kOwnSource, 0, e.what()));
        }
        lock.lock();
        writing_ = false;
        done_.notify_all();
    }
}

void BackgroundSaver::fail(const Job& job, const AppError& e) {
    bool stopping;
    {
        std::unique_lock lock(mutex_);
        stopping = stopping_;
    }
    if (stopping || !post_) {
        std::fprintf(stderr, "quavero: %s could not be saved: %s\n", job.path.c_str(),
                     e.description().c_str());
        return;
    }
    post_([alive = std::weak_ptr<int>(alive_), onError = job.onError, e] {
        if (alive.lock() && onError) onError(e);
    });
}

}  // namespace quavero
