#include "app/OutsideRequests.h"

#include "player/MediaFormats.h"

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
    std::error_code ec;
    return std::filesystem::is_regular_file(item.text, ec);
}

}  // namespace

void OutsideRequests::openFiles(std::vector<std::string> paths) {
    if (paths.empty()) return;
    submit([this, paths = std::move(paths)] { open(paths); });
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
    if (running_) return;
    running_ = true;
    while (!waiting_.empty() && !ctx_.trap.busy()) {
        std::function<void()> request = std::move(waiting_.front());
        waiting_.pop_front();
        request();
    }
    running_ = false;
}

// The open and the additions are two commands: a file that fails to open is reported and
// the others are still added.
void OutsideRequests::open(const std::vector<std::string>& paths) {
    ctx_.trap.run([this, &paths] {
        if (!ctx_.main.mnuFileOpen.enabled() || !ctx_.links.OpenGivenMediaFile) return;
        ctx_.links.OpenGivenMediaFile(paths.front());
    });
    add(paths, 1);
}

void OutsideRequests::add(const std::vector<std::string>& paths, std::size_t from) {
    if (from >= paths.size()) return;
    ctx_.trap.run([this, &paths, from] {
        if (!ctx_.main.mnuPlaylistAdd.enabled() || !ctx_.links.AddEntriesIfAbsent) return;
        // One save for all of them, however many.
        ctx_.links.AddEntriesIfAbsent(
                {paths.begin() + static_cast<std::ptrdiff_t>(from), paths.end()});
    });
}

bool OutsideRequests::acceptDrop(const std::vector<DroppedItem>& items,
                                 std::vector<std::string>& paths) {
    for (const DroppedItem& item : items) {
        if (IsMediaFile(item)) {
            paths.push_back(item.text);
            continue;
        }
        ctx_.trap.run([this, &item] {
            ctx_.dialogs.messageBox("Only media files (" + ExtensionList() +
                                            ") can be dropped here, and nothing "
                                            "was opened or added. This is not one:\r\n" +
                                            item.text,
                                    kAppTitle, MsgButtons::Ok, MsgIcon::Information);
        });
        return false;
    }
    return true;
}

}  // namespace quavero
