#pragma once

namespace quavero {

// What a menu item or button says when the program does not offer what it names.
inline constexpr const char* kNotAvailable = "Not Avaliable";
// The lyrics viewer's Import says it is still to come.
inline constexpr const char* kNotAvailableYet = "Not Avaliable Yet";

}  // namespace quavero
