// ultrik2-emulator: the ULTRIK-2 instrument on a pseudo-terminal.

#include "Emulator.h"
#include "Options.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ultrik2-emulator"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ULTRIK2_VERSION));

    using namespace ultrik2::emulator;
    const ParseResult parsed = parseOptions(QCoreApplication::arguments());
    if (!parsed.options) {
        std::fputs(parsed.message.toLocal8Bit().constData(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    const Options& options = *parsed.options;

    std::FILE* record = stderr;
    if (!options.recordPath.isEmpty()) {
        record = std::fopen(options.recordPath.toLocal8Bit().constData(), "a");
        if (!record) {
            std::perror("ultrik2-emulator: --record");
            return 1;
        }
    }

    blockStopSignals();
    Emulator emulator(options, record);
    std::string error;
    if (!emulator.start(error)) {
        std::fprintf(stderr, "ultrik2-emulator: %s\n", error.c_str());
        return 1;
    }
    const int code = emulator.run();
    if (record != stderr)
        std::fclose(record);
    return code;
}
