#pragma once
// The instrument commands of ultrik2-cli: listing the connected instruments and setting a clock.

#include "Cli.h"

namespace ultrik2::cli {

Command devicesCommand();
Command clockCommand();

} // namespace ultrik2::cli
