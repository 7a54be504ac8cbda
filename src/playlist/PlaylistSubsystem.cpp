#include "app/Subsystems.h"

namespace quavero {

std::unique_ptr<Subsystem> MakePlaylist(AppContext&) { return std::make_unique<Subsystem>(); }

}  // namespace quavero
