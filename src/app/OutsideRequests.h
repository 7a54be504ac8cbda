#pragma once

#include "context/AppContext.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace quavero {

// One thing dropped on a window: a local file's path, or the text of any other address.
struct DroppedItem {
    std::string text;
    bool localFile = false;
};

// Files handed to the program from outside its windows: the command line, a second start,
// drag and drop. Each runs the window's own commands under the same error trap and enabled
// rules. A request that arrives while a handler waits in a modal box waits in turn and runs
// once that handler has returned, so no open ever starts inside another one.
class OutsideRequests {
public:
    explicit OutsideRequests(AppContext& ctx) : ctx_(ctx) {}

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
    std::size_t waitingCount() const { return waiting_.size(); }

private:
    void open(const std::vector<std::string>& paths);
    void add(const std::vector<std::string>& paths, std::size_t from);
    // Whether every path is one the system can take; reports the first that is not.
    bool acceptNames(const std::vector<std::string>& paths);
    // The dropped items' paths when every one is a media file; otherwise says why not.
    bool acceptDrop(const std::vector<DroppedItem>& items, std::vector<std::string>& paths);

    AppContext& ctx_;
    std::deque<std::function<void()>> waiting_;
    bool running_ = false;
};

}  // namespace quavero
