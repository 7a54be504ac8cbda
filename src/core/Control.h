#pragma once

#include "core/ControlVisitor.h"
#include "core/Signal.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quavero {

// A colour as the windows hold it: a fixed colour packed 0x00BBGGRR, or a role of the
// desktop's colour set, 0x80000000 | index.
using Color = std::uint32_t;
inline constexpr Color kSysHighlightText = 0x8000000E;
inline constexpr Color kSysButtonFace = 0x8000000F;
inline constexpr Color kSysButtonText = 0x80000012;
inline constexpr bool IsSystemColor(Color c) { return (c & 0xFF000000u) == 0x80000000u; }

// Which property of a control changed; the binding mirrors only that one.
enum class Prop {
    Caption,
    Enabled,
    Visible,
    Checked,
    Geometry,
    ToolTip,
    Description,
    Picture,
    BackColor,
    ForeColor,
    Value,
    Text,
    Locked,
    ItemsReset,
    ItemAppended,
    ItemRemoved,
    Selection,
    Interval,
    Font,
    Activate,
};

// Position and size in layout units of 1/1440 inch (15 units are one pixel at 96 dpi).
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

inline constexpr int kUnitsPerPixel = 15;

// The base of every control: a name, the common state, and its changes, which any number of
// observers follow (the binding that mirrors the control onto its widget is one).
class Control {
public:
    using Listener = std::function<void(Prop, int index)>;

    explicit Control(std::string name, Rect geometry = {}) :
        name_(std::move(name)), geometry_(geometry) {}
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    const std::string& name() const { return name_; }

    // Calls the visitor's member for this control's kind.
    virtual void accept(ControlVisitor& v) { v.visit(*this); }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { assign(enabled_, on, Prop::Enabled); }
    bool visible() const { return visible_; }
    void setVisible(bool on) { assign(visible_, on, Prop::Visible); }
    const Rect& geometry() const { return geometry_; }
    void setGeometry(const Rect& r) { assign(geometry_, r, Prop::Geometry); }
    void setWidth(int w) {
        Rect r = geometry_;
        r.width = w;
        setGeometry(r);
    }
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string t) { assign(toolTip_, std::move(t), Prop::ToolTip); }

    // Every change of a property, for any observer.
    Signal<Prop, int> changes;
    // The binding's own observer; setting another replaces it, an empty one removes it.
    void setListener(Listener l) { listener_ = l ? changes.connect(std::move(l)) : Connection{}; }

    // What a screen reader calls the control (its accessible name); when empty, its tool tip
    // at the time its widget is built, else what its widget shows.
    std::string accessibleName;
    // What a screen reader reads after the name: the words that explain the control, such as
    // a label beside it.
    const std::string& accessibleDescription() const { return description_; }
    void setAccessibleDescription(std::string d) {
        assign(description_, std::move(d), Prop::Description);
    }

protected:
    void changed(Prop p, int index = -1) { changes.notify(p, index); }
    // Stores a value and announces it only when it differs, so nothing is redrawn for a
    // write that changes nothing.
    template <class T>
    bool assign(T& field, T value, Prop p) {
        if (field == value) return false;
        field = std::move(value);
        changed(p);
        return true;
    }

private:
    std::string name_;
    Rect geometry_;
    bool enabled_ = true;
    bool visible_ = true;
    std::string toolTip_;
    std::string description_;
    Connection listener_;
};

// Runs an event handler if one is wired.
inline void Fire(const std::function<void()>& handler) {
    if (handler) handler();
}

}  // namespace quavero
