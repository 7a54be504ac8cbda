#pragma once

#include "core/Services.h"
#include "engine/MediaEngine.h"

namespace quavero {

class QtScreen final : public Screen {
public:
    int widthUnits() const override;
    int heightUnits() const override;
};

// The windows' default font: the desktop's sans-serif face at 8 points, the size the
// layouts of the windows were made for.
void UseWindowFont();

// Runs a function on the user-interface thread's event loop; safe from any thread.
PostToUiThread QtPostToUiThread();

}  // namespace quavero
