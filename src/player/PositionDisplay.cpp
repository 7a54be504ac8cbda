#include "app/Subsystems.h"

namespace quavero {

std::unique_ptr<Subsystem> MakePositionDisplay(AppContext&) { return std::make_unique<Subsystem>(); }

}  // namespace quavero
