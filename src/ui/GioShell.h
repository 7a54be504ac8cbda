#pragma once

#include "core/Services.h"

namespace quavero {

// Opens a document path or web address with the desktop's default application through
// GIO's default-handler service (loaded with the first open); never through a command shell.
class GioShell final : public ShellService {
public:
    int open(const std::string& target) override;
};

}  // namespace quavero
