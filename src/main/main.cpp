/*
 * Hands the process arguments to RunQuavero, whose result becomes the exit code.
 */
#include "main/QuaveroApp.h"

int main(int argc, char** argv) { return quavero::RunQuavero(argc, argv); }
