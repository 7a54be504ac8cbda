#pragma once

namespace quavero {

// Starts the program: the toolkit, the engine, the services and the composition root, then
// the main window's Load and the event loop. Returns the exit code.
int RunQuavero(int argc, char** argv);

}  // namespace quavero
