#pragma once

namespace quavero {

// Tells assistive technology what an image box is: a push button with its name, its real
// enabled state and a press action when it acts as one, otherwise a named picture.
void InstallPictureAccessibility();

}  // namespace quavero
