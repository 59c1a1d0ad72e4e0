#pragma once
// ultrik2-cli export: project files as one spreadsheet workbook, or one tab as CSV.

#include "Cli.h"

namespace ultrik2::cli {

Command exportCommand();

} // namespace ultrik2::cli
