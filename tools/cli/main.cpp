// ultrik2-cli: lists the connected instruments, sets their clock, reads their archive into
// project files and shows what project files hold.

#include "CliCommands.h"
#include "ProjectCli.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ultrik2-cli"));
    const QStringList arguments = QCoreApplication::arguments();
    if (ultrik2::cli::isProjectCommand(arguments)) {
        const ultrik2::cli::ProjectOutput result = ultrik2::cli::runProject(arguments);
        std::fwrite(result.out.constData(), 1, std::size_t(result.out.size()), stdout);
        std::fputs(result.err.toUtf8().constData(), stderr);
        return result.code;
    }
    ultrik2::cli::Output result = ultrik2::cli::run(arguments);
    // The help lists the project commands too.
    if (result.out == ultrik2::cli::usage())
        result.out += ultrik2::cli::projectUsage();
    if (result.err == ultrik2::cli::usage())
        result.err += ultrik2::cli::projectUsage();
    std::fputs(result.out.toUtf8().constData(), stdout);
    std::fputs(result.err.toUtf8().constData(), stderr);
    return result.code;
}
