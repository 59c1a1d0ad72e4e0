// ultrik2-cli: lists the connected instruments and sets their clock from the command line.

#include "CliCommands.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ultrik2-cli"));
    const ultrik2::cli::Output result = ultrik2::cli::run(QCoreApplication::arguments());
    std::fputs(result.out.toUtf8().constData(), stdout);
    std::fputs(result.err.toUtf8().constData(), stderr);
    return result.code;
}
