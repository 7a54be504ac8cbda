#pragma once

#include "context/AppContext.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quavero {

// One thing dropped on a window: a local file's path, or the text of any other address.
struct DroppedItem {
    std::string text;
    bool localFile = false;
};

// What may wait behind a modal box. Anyone who can reach the program can send requests
// while a box waits, so what waits is bounded: one open, the files to add up to a count and
// a size, a few other commands. The rest is dropped, and said on standard error.
struct WaitingLimits {
    std::size_t files = 100000;
    std::size_t fileBytes = 16u << 20;
    std::size_t commands = 64;
};

// Files handed to the program from outside its windows: the command line, a second start,
// drag and drop. Each runs the window's own commands under the same error trap and enabled
// rules. A request that arrives while a handler waits in a modal box waits in turn and runs
// once that handler has returned, so no open ever starts inside another one. Waiting opens
// merge: the latest open replaces an earlier one and the files to add join, so that after
// the box at most one open (and its one report) follows.
class OutsideRequests {
public:
    explicit OutsideRequests(AppContext& ctx);

    // Opens the first path as File > Open would after its dialog and adds the others to the
    // playlist (each once).
    void openFiles(std::vector<std::string> paths);
    // Media files dropped on the main window: the first opened, the others added.
    void dropOnMain(std::vector<DroppedItem> items);
    // Media files dropped on the playlist: all added.
    void dropOnPlaylist(std::vector<DroppedItem> items);

    // Any other request from outside (the desktop's media controls): runs now, or once the
    // handler that is waiting in a modal box has returned.
    void submit(std::function<void()> request);

    // Runs the requests that waited, unless a handler is still running.
    void runWaiting();
    // The requests waiting: the merged files count as one.
    std::size_t waitingCount() const { return waiting_.size(); }
    // The bytes of the paths waiting.
    std::size_t waitingFileBytes() const { return heldBytes_; }

    // Where what is dropped is said; standard error unless set.
    void setSay(std::function<void(const std::string&)> say) { say_ = std::move(say); }
    void setLimits(WaitingLimits limits) { limits_ = limits; }

private:
    bool holding() const;
    // Merges files into the waiting open and additions.
    void hold(const std::string* open, const std::vector<std::string>& paths, std::size_t from);
    void runHeldFiles();
    void open(const std::vector<std::string>& paths);
    void openFromList(const std::vector<std::string>& paths);
    void add(const std::vector<std::string>& paths, std::size_t from);
    void addAll(const std::vector<std::string_view>& paths);
    // Whether every path is one the system can take; reports the first that is not (behind
    // a box, only says so).
    bool acceptNames(const std::vector<std::string>& paths, bool behindABox);
    // The dropped items' paths when every one is a media file; otherwise says why not.
    bool acceptDrop(const std::vector<DroppedItem>& items, std::vector<std::string>& paths);

    AppContext& ctx_;
    // Empty entries stand for the merged files below.
    std::deque<std::function<void()>> waiting_;
    bool filesWaiting_ = false;
    std::optional<std::string> heldOpen_;
    std::vector<std::string> heldAdds_;
    std::set<std::string> heldAddSet_;
    std::size_t heldBytes_ = 0;
    bool running_ = false;
    WaitingLimits limits_;
    std::function<void(const std::string&)> say_;
};

}  // namespace quavero
