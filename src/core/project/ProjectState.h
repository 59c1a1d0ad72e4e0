#pragma once
// The open project's state, kept by the project store: whether the results changed since the
// last save or load, and which file the project belongs to.

#include <QString>

namespace ultrik2 {

struct ProjectState {
    bool modified = false; // results changed since the project was created, loaded or saved
    bool hasFile = false;  // loaded from or saved to projectPath
    QString projectPath;   // full path of that file
};

} // namespace ultrik2
