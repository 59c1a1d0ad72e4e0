#pragma once
// The project commands of ultrik2-cli: reading an instrument's archive into a project file, and
// showing what a project file holds as the program's tables and signal texts.

#include "Cli.h"

namespace ultrik2::cli {

Command readCommand();
Command infoCommand();
Command showCommand();
Command signalCommand();

} // namespace ultrik2::cli
