#pragma once
// The project commands of ultrik2-cli: reading an instrument's archive into a project file, and
// showing what a project file holds as the program's tables and signal texts.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ultrik2::cli {

struct ProjectOutput {
    QByteArray out; // standard output, already encoded
    QString err;    // standard error
    int code = 0;
};

// True when the arguments name one of read, info, show or signal.
bool isProjectCommand(const QStringList& arguments);

// Parses the arguments (program name first) and runs the command. `read` writes its progress to
// standard error while it runs.
ProjectOutput runProject(const QStringList& arguments);

QString projectUsage();

} // namespace ultrik2::cli
