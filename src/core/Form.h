#pragma once

#include "core/Control.h"

#include <functional>
#include <string>
#include <vector>

namespace quavero {

class Form;
class MenuItem;

// The toolkit side of windows: told when a window object comes and goes, so it can build
// and destroy the real window. Absent in logic tests.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual void formCreated(Form& form) = 0;
    virtual void formDestroyed(Form& form) = 0;
};

// A window: its caption, outer position and size in layout units, background colour, menus
// and controls. Created hidden; show() makes it visible. Closing runs QueryUnload (which may
// refuse) and then Unload; the owner then drops the object.
class Form : public Control {
public:
    Form(std::string name, std::string caption, int clientWidth, int clientHeight,
         WindowHost* host);
    ~Form() override;

    // The binding builds the real window once the object is complete.
    void attach();

    const std::string& caption() const { return caption_; }
    void setCaption(std::string c) { assign(caption_, std::move(c), Prop::Caption); }
    Color backColor() const { return back_; }
    void setBackColor(Color c) { assign(back_, c, Prop::BackColor); }

    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    int left() const { return geometry().left; }
    int top() const { return geometry().top; }
    int width() const { return geometry().width; }
    int height() const { return geometry().height; }
    void move(int left, int top) { setGeometry({left, top, width(), height()}); }
    void setLeft(int left) { move(left, top()); }
    void setTop(int top) { move(left(), top); }
    // The binding reports the real outer size once the window frame is known.
    void setOuterSize(int width, int height) { setGeometry({left(), top(), width, height}); }

    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    // Brings an open window to the front.
    void activate() { changed(Prop::Activate); }

    // Asks the window to close as its close box does; returns whether it closed.
    bool close();
    bool closed() const { return closed_; }

    std::vector<MenuItem*> menuBar;
    std::vector<Control*> controls;

    std::function<void()> onLoad;
    // Returns true to refuse the closing.
    std::function<bool()> onQueryUnload;
    std::function<void()> onUnload;
    // The owner drops the window object here; nothing touches the object afterwards.
    std::function<void()> onClosed;

    // Design settings of the window frame.
    bool minButton = true;
    bool showInTaskbar = false;
    // The program's main window: a window of its own on the desktop, never a tool window.
    bool isMainWindow = false;
    // Escape asks the window to close, as its close box does.
    bool escapeCloses = false;

private:
    std::string caption_;
    int clientWidth_;
    int clientHeight_;
    Color back_ = kSysButtonFace;
    WindowHost* host_;
    bool attached_ = false;
    bool closed_ = false;
};

}  // namespace quavero
