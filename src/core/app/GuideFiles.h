#pragma once
// Where the user guide is found: the copy installed with the program, or the source tree of the
// build that is running. Each language has its own Markdown file; the pictures lie beside it.

#include "core/common/Texts.h"

#include <QString>
#include <QStringList>

namespace ultrik2 {

// "guide.ru.md" or "guide.en.md".
QString guideFileName(Language language);

// The folders searched, in order: the installed data folders (".../share/ultrik2/guide"), the
// share folder beside the program's own folder, then the documentation of the source tree
// this program was built from.
QStringList defaultGuideFolders();

// The full path of the guide in `language` in the first of `folders` that holds it; empty when
// none does.
QString findGuide(const QStringList& folders, Language language);

} // namespace ultrik2
