/*
 * Queues requests as closures and runs them one at a time, in order of arrival, while no trapped
 * handler is busy. openFiles and the two drop functions each submit a closure that owns its list,
 * checks the names first and only then opens or adds. The menu items' enabled state is read when a
 * step runs, not when the request was made.
 */
#include "app/OutsideRequests.h"

#include "context/MediaFormats.h"
#include "core/PathName.h"

#include <filesystem>

namespace quavero {

namespace {

std::string ExtensionList() {
    std::string list;
    for (const std::string& ext : MediaFileExtensions())
        list += (list.empty() ? "*." : ", *.") + ext;
    return list;
}

bool IsMediaFile(const DroppedItem& item) {
    if (!item.localFile || !HasMediaExtension(item.text)) return false;
    // Through the error_code overload, a path that cannot be examined counts as no media file
    // instead of throwing. A folder whose name ends in a media extension is refused as well.
    std::error_code ec;
    return std::filesystem::is_regular_file(item.text, ec);
}

}  // namespace

void OutsideRequests::openFiles(std::vector<std::string> paths) {
    if (paths.empty()) return;
    submit([this, paths = std::move(paths)] {
        if (acceptNames(paths)) open(paths);
    });
}

void OutsideRequests::dropOnMain(std::vector<DroppedItem> items) {
    if (items.empty()) return;
    submit([this, items = std::move(items)] {
        std::vector<std::string> paths;
        if (acceptDrop(items, paths)) open(paths);
    });
}

void OutsideRequests::dropOnPlaylist(std::vector<DroppedItem> items) {
    if (items.empty()) return;
    submit([this, items = std::move(items)] {
        std::vector<std::string> paths;
        if (acceptDrop(items, paths)) add(paths, 0);
    });
}

void OutsideRequests::submit(std::function<void()> request) {
    waiting_.push_back(std::move(request));
    runWaiting();
}

void OutsideRequests::runWaiting() {
    // A trapped step inside a request signals idle when it returns, which calls back into this
    // function. The flag turns that nested call away, so the next request cannot start between the
    // open and the additions of the current one.
    if (running_) return;
    running_ = true;
    while (!waiting_.empty() && !ctx_.trap.busy()) {
        std::function<void()> request = std::move(waiting_.front());
        waiting_.pop_front();
        request();
    }
    running_ = false;
}

// A request that names a path no system call could take is refused whole before any step
// runs: such a path would open another file, or none.
bool OutsideRequests::acceptNames(const std::vector<std::string>& paths) {
    return ctx_.trap.run([&paths] {
        for (const std::string& path : paths) CheckPathName(path);
    });
}

// The open and the additions are two commands: a file that fails to open is reported and
// the others are still added.
void OutsideRequests::open(const std::vector<std::string>& paths) {
    ctx_.trap.run([this, &paths] {
        if (!ctx_.main.mnuFileOpen.enabled() || !ctx_.links.OpenGivenMediaFile) return;
        ctx_.links.OpenGivenMediaFile(paths.front());
    });
    // Entry 0 belonged to the open, so the additions start at 1; with a single path add returns at
    // once.
    add(paths, 1);
}

void OutsideRequests::add(const std::vector<std::string>& paths, std::size_t from) {
    if (from >= paths.size()) return;
    ctx_.trap.run([this, &paths, from] {
        // One trap covers the whole loop, so an entry that fails also skips those after it.
        if (!ctx_.main.mnuPlaylistAdd.enabled() || !ctx_.links.AddEntryIfAbsent) return;
        for (std::size_t i = from; i < paths.size(); ++i) ctx_.links.AddEntryIfAbsent(paths[i]);
    });
}

bool OutsideRequests::acceptDrop(const std::vector<DroppedItem>& items,
                                 std::vector<std::string>& paths) {
    const bool named = ctx_.trap.run([&items] {
        for (const DroppedItem& item : items)
            if (item.localFile) CheckPathName(item.text);
    });
    if (!named) return false;
    for (const DroppedItem& item : items) {
        if (IsMediaFile(item)) {
            paths.push_back(item.text);
            continue;
        }
        ctx_.trap.run([this, &item] {
            ctx_.dialogs.messageBox("Only media files (" + ExtensionList() +
                                            ") can be dropped here, and nothing "
                                            "was opened or added. This is not one:\r\n" +
                                            BoundedText(item.text, kPathMaxBytes - 1),
                                    kAppTitle, MsgButtons::Ok, MsgIcon::Information);
        });
        // Earlier items may already be in paths, but the callers use the list only on true, so one
        // wrong item refuses the whole drop.
        return false;
    }
    return true;
}

}  // namespace quavero
