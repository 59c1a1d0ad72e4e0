#pragma once

#include "core/materials/MaterialTable.h"

namespace ultrik2 {

// Sets every name and coefficient to the factory table and marks the table loaded.
// Not listed strength coefficients and B0..B2, Gamma are 0; Phi and K are 1.
void loadMaterialDefaults(MaterialTable& table);

} // namespace ultrik2
