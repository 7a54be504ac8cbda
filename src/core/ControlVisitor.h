#pragma once

namespace quavero {

class Control;
class Label;
class ImageBox;
class ListBox;
class Timer;
class RangeControl;
class TextBox;
class CheckBox;
class CommandButton;
class EnginePositionSlider;

// One call for each kind of control (Control::accept picks it), so code that treats every
// kind its own way, such as the binding that builds their widgets, names every kind and is
// told by the compiler when one is added.
class ControlVisitor {
public:
    virtual ~ControlVisitor() = default;
    // A control of no kind of its own (a bare place in the window).
    virtual void visit(Control& c) = 0;
    virtual void visit(Label& c) = 0;
    virtual void visit(ImageBox& c) = 0;
    virtual void visit(ListBox& c) = 0;
    virtual void visit(Timer& c) = 0;
    virtual void visit(RangeControl& c) = 0;
    virtual void visit(TextBox& c) = 0;
    virtual void visit(CheckBox& c) = 0;
    virtual void visit(CommandButton& c) = 0;
    virtual void visit(EnginePositionSlider& c) = 0;
};

}  // namespace quavero
