#pragma once

#include "core/Services.h"

namespace quavero {

// Opens a document or address with the desktop's default application.
class QtShell final : public ShellService {
public:
    int open(const std::string& target) override;
};

}  // namespace quavero
