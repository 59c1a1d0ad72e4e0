#pragma once
// The project commands of ultrik2-cli: reading an instrument's archive into a project file, and
// showing what a project file holds as the program's tables and signal texts.

#include "core/project/SeriesRecord.h"

#include "Cli.h"

#include <array>
#include <optional>

namespace ultrik2::cli {

// "strength", "density", "elastic", "sound", "speed" or "crack"; none for another name.
std::optional<ResultTab> tabNamed(const QString& name);
// The --tab option of the commands that read one result tab.
QCommandLineOption tabOption();

// The unit index 0..2 of strength, density and elastic modulus, for each one named.
using UnitChoice = std::array<std::optional<int>, 3>;
// "strength=2,density=1" as given to --unit; none on a malformed list.
std::optional<UnitChoice> unitsNamed(const QString& text);
// The --unit option of the commands that write result tables, and what its usage error says.
QCommandLineOption unitsOption();
QString unitsUsage();

Command readCommand();
Command infoCommand();
Command showCommand();
Command signalCommand();

} // namespace ultrik2::cli
