#pragma once
// The commands of ultrik2-cli over the worker thread, as the main window would use it.

#include "core/common/Texts.h"

#include <QString>
#include <QStringList>

namespace ultrik2::cli {

enum ExitCode : int { kExitSuccess = 0, kExitFailed = 1, kExitUsage = 2 };

struct Output {
    QString out; // standard output
    QString err; // standard error
    int code = kExitSuccess;
};

// One line per identified instrument: port name, a tab, model name + " №" + device number;
// the not-connected text when there is none.
Output listDevices(Language language);

// Sets the clock of the instrument on `port`, or of the selected (first) one when `port` is empty.
Output setClock(Language language, const QString& port);

// Parses the arguments (program name first) and runs the command.
Output run(const QStringList& arguments);

QString usage();

} // namespace ultrik2::cli
