/*
 * Takes files and commands that reach the program from outside its windows and runs them one at a
 * time, never inside a running handler. A request goes through submit() into a queue that
 * runWaiting() empties from the front. While something holds the queue, file requests are merged
 * by hold() into one open and one list of additions, which runHeldFiles() later takes out in one
 * go. Names are checked before anything is opened or added, and the opening and adding steps run
 * under the context's error trap.
 */
#include "app/OutsideRequests.h"

#include "app/ListFileRequests.h"
#include "context/MediaFormats.h"
#include "core/AppError.h"
#include "core/PathName.h"
#include "core/StandardError.h"
#include "formats/ListFiles.h"

#include <cstdio>
#include <filesystem>

namespace quavero {

namespace {

// Joins the extensions into a pattern list for the message box: "mp3" and "ogg" would give "*.mp3,
// *.ogg".
std::string ExtensionList() {
    std::string list;
    for (const std::string& ext : MediaFileExtensions())
        list += (list.empty() ? "*." : ", *.") + ext;
    return list;
}

// A media file, or a playlist file standing for the media files it names.
bool IsMediaFile(const DroppedItem& item) {
    // Both tests on the name come before the disk is asked, so an address that is not a local file
    // never reaches the file system.
    if (!item.localFile || (!HasMediaExtension(item.text) && !ListFormatOf(item.text)))
        return false;
    std::error_code ec;
    // The error_code form does not throw: a missing or unreadable path simply counts as no media
    // file, and so does a folder with a media extension.
    return std::filesystem::is_regular_file(item.text, ec);
}

// A path as a line of standard error: the start of a long one, any byte that is not text
// as \xNN, an empty one in words.
std::string Shown(const std::string& path) {
    if (path.empty()) return "an empty one";
    constexpr std::size_t kShown = 200;
    std::string out;
    for (std::size_t i = 0; i < path.size() && i < kShown; ++i) {
        // Where plain char is signed, bytes from 0x80 up would be negative and pass the test below
        // 0x20. As unsigned they are copied unchanged.
        const auto c = static_cast<unsigned char>(path[i]);
        if (c < 0x20 || c == 0x7f) {
            // Room for the backslash, the x, two digits and the closing null: a line feed becomes
            // \x0a and cannot break the message into two lines.
            char hex[5];
            std::snprintf(hex, sizeof(hex), "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (path.size() > kShown) out += "...";
    return out;
}

const char kWaits[] = "a window waits for an answer; ";

}  // namespace

OutsideRequests::OutsideRequests(AppContext& ctx) : ctx_(ctx), say_(SayOnStandardError) {}

// A queue that is not empty also holds, so a new request cannot overtake those already waiting.
bool OutsideRequests::holding() const { return running_ || ctx_.trap.busy() || !waiting_.empty(); }

void OutsideRequests::openFiles(std::vector<std::string> paths) {
    if (paths.empty()) return;
    if (!holding())
        return submit([this, paths = std::move(paths)] {
            // The check runs inside the request because a refusal may show a box. running_ is set
            // by then, so whatever arrives during that box is held.
            if (acceptNames(paths, false)) open(paths);
        });
    if (!acceptNames(paths, true)) return;
    hold(&paths.front(), paths, 1);
    // Does nothing while a handler or another request runs. It matters when only earlier queue
    // entries were holding.
    runWaiting();
}

void OutsideRequests::dropOnMain(std::vector<DroppedItem> items) {
    if (items.empty()) return;
    std::vector<std::string> paths;
    if (!acceptDrop(items, paths)) return;
    if (!holding()) return submit([this, paths = std::move(paths)] { open(paths); });
    hold(&paths.front(), paths, 1);
    runWaiting();
}

void OutsideRequests::dropOnPlaylist(std::vector<DroppedItem> items) {
    if (items.empty()) return;
    std::vector<std::string> paths;
    if (!acceptDrop(items, paths)) return;
    if (!holding()) return submit([this, paths = std::move(paths)] { add(paths, 0); });
    hold(nullptr, paths, 0);
    runWaiting();
}

void OutsideRequests::submit(std::function<void()> request) {
    // The entry that stands for merged files is not charged to the commands: with a limit of 64,
    // the queue may reach 65 entries while files wait. When nothing holds, the limit is not
    // tested, as the request runs at once.
    if (holding() && waiting_.size() >= limits_.commands + (filesWaiting_ ? 1 : 0)) {
        say_(std::string(kWaits) + "a command from outside was dropped (" +
             std::to_string(limits_.commands) + " wait already)");
        return;
    }
    waiting_.push_back(std::move(request));
    runWaiting();
}

void OutsideRequests::hold(const std::string* open, const std::vector<std::string>& paths,
                           std::size_t from) {
    // The first held files fix the place in the queue, and later ones join them there. For files,
    // a command, then more files, both lots of files run before the command.
    if (!filesWaiting_) {
        filesWaiting_ = true;
        waiting_.emplace_back();
    }
    if (open) {
        // Naming the same file again replaces nothing, so nothing is said.
        if (heldOpen_ && *heldOpen_ != *open) {
            say_(std::string(kWaits) + "the open of " + Shown(*heldOpen_) +
                 " gives way to the later open of " + Shown(*open));
        }
        // heldBytes_ stays the sum of the held open and the held additions, so the old path's size
        // goes out before the new one's comes in. The open is never dropped for size, but its
        // bytes leave less room for additions.
        if (heldOpen_) heldBytes_ -= heldOpen_->size();
        heldOpen_ = *open;
        heldBytes_ += open->size();
    }
    std::size_t dropped = 0;
    const std::string* firstDropped = nullptr;
    for (std::size_t i = from; i < paths.size(); ++i) {
        const std::string& p = paths[i];
        // A path already held is skipped before the limits are tested, so it is not counted as
        // dropped.
        if (heldAddSet_.count(p)) continue;
        if (heldAdds_.size() >= limits_.files || heldBytes_ + p.size() > limits_.fileBytes) {
            if (!dropped++) firstDropped = &p;
            // The loop goes on because a shorter path may still fit: with 10 bytes left, a path of
            // 12 is dropped and a following one of 8 is kept.
            continue;
        }
        heldAddSet_.insert(p);
        heldAdds_.push_back(p);
        heldBytes_ += p.size();
    }
    if (dropped)
        say_(std::string(kWaits) + std::to_string(dropped) +
             " files to add were dropped, the waiting list being full (the first: " +
             Shown(*firstDropped) + ")");
}

void OutsideRequests::runWaiting() {
    // A request can lead back here when its handler returns. The nested call leaves at once and
    // the outer loop takes the next entry, which keeps requests in order and the stack flat.
    if (running_) return;
    running_ = true;
    while (!waiting_.empty() && !ctx_.trap.busy()) {
        // Taken off the queue before it runs, so it no longer counts as waiting.
        std::function<void()> request = std::move(waiting_.front());
        waiting_.pop_front();
        if (request) request();
        else runHeldFiles();
    }
    running_ = false;
}

void OutsideRequests::runHeldFiles() {
    std::vector<std::string> paths;
    if (heldOpen_) paths.push_back(std::move(*heldOpen_));
    paths.insert(paths.end(), std::make_move_iterator(heldAdds_.begin()),
                 std::make_move_iterator(heldAdds_.end()));
    // Moving the string out leaves the optional engaged, so this still tells whether an open was
    // held. It must be asked before the reset.
    const bool opens = heldOpen_.has_value();
    heldOpen_.reset();
    heldAdds_.clear();
    heldAddSet_.clear();
    heldBytes_ = 0;
    // All held state is cleared before the files run: files arriving during a box they raise then
    // start a new entry with a fresh byte count.
    filesWaiting_ = false;
    if (paths.empty()) return;
    if (opens) open(paths);
    else add(paths, 0);
}

// The open and the additions are two commands: a file that fails to open is reported and
// the others are still added.
void OutsideRequests::open(const std::vector<std::string>& paths) {
    if (ListFormatOf(paths.front())) return openFromList(paths);
    ctx_.trap.run([this, &paths] {
        if (!ctx_.main.mnuFileOpen.enabled() || !ctx_.links.OpenGivenMediaFile) return;
        ctx_.links.OpenGivenMediaFile(paths.front());
    });
    add(paths, 1);
}

// A playlist file named first stands for its entries: they are all added, with one save, and
// then the first of them is opened.
void OutsideRequests::openFromList(const std::vector<std::string>& paths) {
    ExpandedFiles files;
    // A failure while expanding has been reported by the trap, and then nothing is added or
    // opened.
    if (!ctx_.trap.run([this, &paths, &files] { files = ExpandListFiles(paths, 0, say_); })) return;
    if (files.paths.empty()) return;
    addAll(files.paths);
    const std::string first(files.paths.front());
    ctx_.trap.run([this, &first] {
        if (!ctx_.main.mnuFileOpen.enabled() || !ctx_.links.OpenGivenMediaFile) return;
        ctx_.links.OpenGivenMediaFile(first);
    });
}

void OutsideRequests::add(const std::vector<std::string>& paths, std::size_t from) {
    if (from >= paths.size()) return;
    // The views point into the caller's strings, which outlive this call because the trap runs its
    // body before returning.
    if (!NamesListFile(paths, from))
        return addAll({paths.begin() + static_cast<std::ptrdiff_t>(from), paths.end()});
    ExpandedFiles files;
    if (ctx_.trap.run([&] { files = ExpandListFiles(paths, from, say_); })) addAll(files.paths);
}

void OutsideRequests::addAll(const std::vector<std::string_view>& paths) {
    if (paths.empty()) return;
    ctx_.trap.run([this, &paths] {
        if (!ctx_.main.mnuPlaylistAdd.enabled() || !ctx_.links.AddEntriesIfAbsent) return;
        // One save for all of them, however many.
        ctx_.links.AddEntriesIfAbsent(paths);
    });
}

// A request that names a path no system call could take is refused whole before any step
// runs: such a path would open another file, or none.
bool OutsideRequests::acceptNames(const std::vector<std::string>& paths, bool behindABox) {
    // With no other box showing, the trap reports the first bad name in a box, and its result
    // tells whether every name passed.
    if (!behindABox)
        return ctx_.trap.run([&paths] {
            for (const std::string& path : paths) CheckPathName(path);
        });
    for (const std::string& path : paths) {
        try {
            CheckPathName(path);
        } catch (const AppError&) {
            say_(std::string(kWaits) +
                 "a request was refused, naming a path the system cannot "
                 "take: " +
                 Shown(path));
            return false;
        }
    }
    return true;
}

// Behind another box (where the window takes no drops) a refusal is only said: a box of its
// own would be a second one.
bool OutsideRequests::acceptDrop(const std::vector<DroppedItem>& items,
                                 std::vector<std::string>& paths) {
    std::vector<std::string> named;
    // Only local files have names to check. Any other item fails IsMediaFile below and refuses the
    // whole drop.
    for (const DroppedItem& item : items)
        if (item.localFile) named.push_back(item.text);
    if (!acceptNames(named, holding())) return false;
    for (const DroppedItem& item : items) {
        if (IsMediaFile(item)) {
            // On a refusal, paths may already hold the items before the bad one, so callers use it
            // only when the result is true.
            paths.push_back(item.text);
            continue;
        }
        if (holding()) {
            say_(std::string(kWaits) +
                 "a drop was refused, not being only media files: " + Shown(item.text));
            return false;
        }
        ctx_.trap.run([this, &item] {
            ctx_.dialogs.messageBox("Only media files (" + ExtensionList() +
                                            ") can be dropped here, and nothing "
                                            "was opened or added. This is not one:\r\n" +
                                            BoundedText(item.text, kPathMaxBytes - 1),
                                    kAppTitle, MsgButtons::Ok, MsgIcon::Information);
        });
        return false;
    }
    return true;
}

}  // namespace quavero
