/*
 * Keeps list and range state valid and reports changes in a fixed order. Mutators store the new
 * state first, then notify observers, then run the handlers, so a handler that reads the control
 * finds it updated. A bad index throws before anything changes, while userScroll() clamps.
 */
#include "core/Controls.h"

#include "core/AppError.h"

#include <stdexcept>

namespace quavero {

void ListBox::removeItem(int i) {
    if (i < 0 || i >= count())
        throw AppError(kOwnSource, runtime_error_number::kInvalidPropertyValue,
                       "Invalid property value");
    items_.erase(static_cast<std::size_t>(i));
    // With row 3 selected, removing row 1 makes the selection 2 and removing row 3 makes it -1;
    // neither raises Click.
    if (index_ == i) index_ = -1;
    else if (index_ > i) --index_;
    listChanged(Prop::ItemRemoved, i);
}

std::string ListBox::item(int i) const {
    if (i < 0 || i >= count()) throw std::out_of_range("list index out of range");
    return items_[static_cast<std::size_t>(i)];
}

void ListBox::setItems(TextRows items) {
    items_ = std::move(items);
    index_ = -1;
    listChanged(Prop::ItemsReset, -1);
}

void ListBox::setListIndex(int i) {
    if (i < -1 || i >= count())
        throw AppError(kOwnSource, runtime_error_number::kInvalidPropertyValue,
                       "Invalid property value");
    if (i == index_) return;
    index_ = i;
    listChanged(Prop::Selection, -1);
    Fire(onClick);
}

void RangeControl::setValue(int v) {
    if (v < min_ || v > max_)
        throw AppError(kOwnSource, runtime_error_number::kInvalidPropertyValue,
                       "Invalid property value");
    if (assign(value_, v, Prop::Value)) Fire(onChange);
}

void RangeControl::userScroll(int v) {
    if (v < min_) v = min_;
    if (v > max_) v = max_;
    // Dragging past an end already reached clamps to the current value and raises nothing.
    if (v == value_) return;
    value_ = v;
    changed(Prop::Value);
    Fire(onScroll);
    Fire(onChange);
}

}  // namespace quavero
