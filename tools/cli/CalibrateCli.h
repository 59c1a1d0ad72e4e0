#pragma once
// ultrik2-cli calibrate: a material's strength dependency fitted to pairs of speed and destructive
// strength, saved as a calibration file, and applied to the series of a project file.

#include "Cli.h"

namespace ultrik2::cli {

Command calibrateCommand();

} // namespace ultrik2::cli
