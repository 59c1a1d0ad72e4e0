#pragma once
// ultrik2-cli screenshot and materials: the instrument's screen image and its material table.

#include "Cli.h"

namespace ultrik2::cli {

Command screenshotCommand();
Command materialsCommand();

} // namespace ultrik2::cli
