#pragma once
// ultrik2-cli report: the PDF report of a project file, as File > "Report to PDF…" writes it.

#include "Cli.h"

namespace ultrik2::cli {

Command reportCommand();

} // namespace ultrik2::cli
