#pragma once

#include "core/Control.h"
#include "core/ShownText.h"
#include "core/TextRows.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quavero {

class Label : public Control {
public:
    void accept(ControlVisitor& v) override { v.visit(*this); }
    Label(std::string name, Rect g, std::string caption) :
        Control(std::move(name), g), caption_(std::move(caption)) {}

    const std::string& caption() const { return caption_; }
    void setCaption(std::string c) { assign(caption_, std::move(c), Prop::Caption); }
    Color backColor() const { return back_; }
    void setBackColor(Color c) { assign(back_, c, Prop::BackColor); }
    Color foreColor() const { return fore_; }
    void setForeColor(Color c) { assign(fore_, c, Prop::ForeColor); }

    // Design-time look: a label's own font (empty face = the window's font), alignment and
    // wrapping never change while the program runs.
    double fontSize = 0;  // points; 0 = the window's default
    bool centred = false;
    bool wordWrap = false;

private:
    std::string caption_;
    Color back_ = kSysButtonFace;
    Color fore_ = kSysButtonText;
};

// A menu, a menu item or a separator (caption "-"). Shortcut texts are key sequences such as
// "Ctrl+O" or "F2".
class MenuItem : public Control {
public:
    MenuItem(std::string name, std::string caption, std::string shortcut = {}) :
        Control(std::move(name)), caption_(std::move(caption)), shortcut_(std::move(shortcut)) {}

    const std::string& caption() const { return caption_; }
    void setCaption(std::string c) { assign(caption_, std::move(c), Prop::Caption); }
    const std::string& shortcut() const { return shortcut_; }
    bool checked() const { return checked_; }
    void setChecked(bool on) { assign(checked_, on, Prop::Checked); }
    bool isSeparator() const { return caption_ == "-"; }

    // A check item shows a check mark area; plain items may still be checked by code.
    bool checkable = false;

    MenuItem& add(MenuItem& child) {
        children_.push_back(&child);
        return *this;
    }
    const std::vector<MenuItem*>& children() const { return children_; }

    // A menu item runs its command only while it is enabled (and so does its shortcut).
    void click() {
        if (enabled()) Fire(onClick);
    }
    std::function<void()> onClick;

private:
    std::string caption_;
    std::string shortcut_;
    bool checked_ = false;
    std::vector<MenuItem*> children_;
};

// An image box that shows a picture file; "" shows the picture built into the window.
// It raises its mouse events only while enabled.
class ImageBox : public Control {
public:
    void accept(ControlVisitor& v) override { v.visit(*this); }
    ImageBox(std::string name, Rect g, std::string builtinPicture = {}) :
        Control(std::move(name), g), builtin_(std::move(builtinPicture)) {}

    const std::string& picture() const { return picture_; }
    // The picture file's bytes as they were read and checked; the widget shows these, so
    // the file is opened once.
    const std::shared_ptr<const std::string>& pictureBytes() const { return bytes_; }
    void setPicture(std::string path, std::shared_ptr<const std::string> bytes = nullptr) {
        const bool same =
                path == picture_ && (bytes == bytes_ || (bytes && bytes_ && *bytes == *bytes_));
        picture_ = std::move(path);
        bytes_ = std::move(bytes);
        if (!same) changed(Prop::Picture);
    }
    // The resource name of the picture stored with the window, shown until a file is loaded.
    const std::string& builtinPicture() const { return builtin_; }

    void mouseDown() {
        if (enabled()) Fire(onMouseDown);
    }
    void mouseUp() {
        if (enabled()) Fire(onMouseUp);
    }
    void click() {
        if (enabled()) Fire(onClick);
    }
    std::function<void()> onMouseDown;
    std::function<void()> onMouseUp;
    std::function<void()> onClick;

    // A picture that works as a push button: reached with Tab and pressed with Space.
    bool actsAsButton = false;

private:
    std::string builtin_;
    std::string picture_;
    std::shared_ptr<const std::string> bytes_;
};

// A single-selection list; index -1 is "no selection".
class ListBox : public Control {
public:
    void accept(ControlVisitor& v) override { v.visit(*this); }
    ListBox(std::string name, Rect g) : Control(std::move(name), g) {}

    // The rows are the program's own captions, so the list widens (up to the next control)
    // to show the longest whole; a list of the user's paths scrolls sideways instead, and
    // its rows are never all measured.
    bool rowsFitWidth = false;

    const TextRows& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    std::string item(int i) const;
    void addItem(std::string_view text) { addItems({&text, 1}); }
    // Appends rows in one change, however many: the change names the first new row.
    void addItems(std::span<const std::string_view> texts) {
        if (texts.empty()) return;
        const int first = count();
        for (std::string_view text : texts) items_.push_back(text);
        listChanged(Prop::ItemAppended, first);
    }
    void removeItem(int i);
    void setItems(TextRows items);
    void clear() { setItems({}); }

    int listIndex() const { return index_; }
    // Setting the selection from code raises Click, as a user's click does.
    void setListIndex(int i);

    void click() { Fire(onClick); }
    void dblClick() { Fire(onDblClick); }
    // The user picked row i (or none): selection first, then Click.
    void userSelect(int i) { setListIndex(i); }
    std::function<void()> onClick;
    std::function<void()> onDblClick;
    // The rows or the selection changed (by code or by the user); for the rules that
    // follow the list's size and selection.
    std::function<void()> onListChange;

private:
    void listChanged(Prop p, int index) {
        changed(p, index);
        Fire(onListChange);
    }

    TextRows items_;
    int index_ = -1;
};

// A timer fires every interval while it is enabled. An interval of 0 never fires: the
// window then follows the changes that decide the timer's rule instead of asking again and
// again. Writing the interval starts the count afresh, so a timer can be aimed at a moment.
class Timer : public Control {
public:
    void accept(ControlVisitor& v) override { v.visit(*this); }
    Timer(std::string name, int intervalMs, bool on) :
        Control(std::move(name)), interval_(intervalMs) {
        setEnabled(on);
    }
    int interval() const { return interval_; }
    void setInterval(int ms) {
        interval_ = ms < 0 ? 0 : ms;
        changed(Prop::Interval);
    }
    void tick() {
        if (enabled()) Fire(onTimer);
    }
    std::function<void()> onTimer;

private:
    int interval_;
};

// A scroll bar or slider: a value within a range. Writing a value outside the range fails;
// a value written by code raises Change.
class RangeControl : public Control {
public:
    void accept(ControlVisitor& v) override { v.visit(*this); }
    RangeControl(std::string name, Rect g, int min, int max, int small, int large, int value) :
        Control(std::move(name), g),
        min_(min),
        max_(max),
        small_(small),
        large_(large),
        value_(value) {}

    int min() const { return min_; }
    int max() const { return max_; }
    int smallChange() const { return small_; }
    int largeChange() const { return large_; }
    int value() const { return value_; }
    void setValue(int v);

    // A vertical one is a scroll bar, a horizontal one a slider with tick marks below it.
    enum class Orientation { Horizontal, Vertical };
    Orientation orientation = Orientation::Horizontal;
    // The user moved it (drag, arrow, track click or key): Scroll, then Change.
    void userScroll(int v);

    std::function<void()> onChange;
    std::function<void()> onScroll;

private:
    int min_, max_, small_, large_, value_;
};

class TextBox : public Control {
public:
    void accept(ControlVisitor& v) override { v.visit(*this); }
    TextBox(std::string name, Rect g, bool locked) : Control(std::move(name), g), locked_(locked) {}

    const std::string& text() const { return text_; }
    // Every write raises Change, as the user's edits do.
    void setText(std::string t) {
        text_ = std::move(t);
        changed(Prop::Text);
        Fire(onChange);
    }
    // What the widget shows: one LF for each line end.
    std::string shownText() const { return ShownText(text_); }
    // The user edited the widget, which now shows `shown` (lines ended by LF or by U+2029,
    // as the widget holds them). Every character outside the edited part stays as it was.
    void userEdit(std::string_view shown) {
        text_ = MergeShownEdit(text_, shown);
        Fire(onChange);
    }
    bool locked() const { return locked_; }
    std::function<void()> onChange;

private:
    std::string text_;
    bool locked_;
};

class CheckBox : public Control {
public:
    void accept(ControlVisitor& v) override { v.visit(*this); }
    CheckBox(std::string name, Rect g, std::string caption) :
        Control(std::move(name), g), caption_(std::move(caption)) {}
    const std::string& caption() const { return caption_; }
    bool checked() const { return checked_; }
    void setChecked(bool on) { assign(checked_, on, Prop::Checked); }
    // The user clicked the box: it toggles, then Click.
    void userClick() {
        setChecked(!checked_);
        Fire(onClick);
    }
    std::function<void()> onClick;

private:
    std::string caption_;
    bool checked_ = false;
};

class CommandButton : public Control {
public:
    void accept(ControlVisitor& v) override { v.visit(*this); }
    CommandButton(std::string name, Rect g, std::string caption, bool isDefault = false) :
        Control(std::move(name), g), caption_(std::move(caption)), isDefault_(isDefault) {}
    const std::string& caption() const { return caption_; }
    bool isDefault() const { return isDefault_; }
    void click() {
        if (enabled()) Fire(onClick);
    }
    std::function<void()> onClick;

private:
    std::string caption_;
    bool isDefault_;
};

// The place of the engine's own position slider: the binding puts the engine's slider widget
// there, which follows the engine by itself.
class EnginePositionSlider : public Control {
public:
    using Control::Control;
    void accept(ControlVisitor& v) override { v.visit(*this); }
};

}  // namespace quavero
