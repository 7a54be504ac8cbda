#pragma once

#include "core/Services.h"
#include "engine/MediaEngine.h"

namespace quavero {

class QtScreen final : public Screen {
public:
    int widthUnits() const override;
    int heightUnits() const override;
};

// Runs a function on the user-interface thread's event loop; safe from any thread.
PostToUiThread QtPostToUiThread();

}  // namespace quavero
