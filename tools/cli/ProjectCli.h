#pragma once
// The project commands of ultrik2-cli: reading an instrument's archive into a project file, and
// showing what a project file holds as the program's tables and signal texts.

#include "core/project/SeriesRecord.h"

#include "Cli.h"

#include <optional>

namespace ultrik2::cli {

// "strength", "density", "elastic", "sound", "speed" or "crack"; none for another name.
std::optional<ResultTab> tabNamed(const QString& name);
// The --tab option of the commands that read one result tab.
QCommandLineOption tabOption();

Command readCommand();
Command infoCommand();
Command showCommand();
Command signalCommand();

} // namespace ultrik2::cli
