// ultrik2-emulator: the ULTRIK-2 instrument on a pseudo-terminal.

#include "core/common/Bytes.h"

#include "Emulator.h"
#include "Options.h"
#include "Screen.h"

#include <QCoreApplication>

#include <cstdio>
#include <vector>

// Runs the emulator from the command-line options. If parsing yields no options, it prints the
// parser's message and exits with its code. A dump path writes one still frame as raw
// little-endian 16-bit pixels and exits. Otherwise it opens the record stream, blocks stop
// signals, starts the emulator and returns its run code.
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

    if (!options.dumpScreenPath.isEmpty()) {
        // Kept still so the dump is the unmoving picture built from this seed, serial and model.
        const Screen screen(options.seed, options.serial, options.model, true);
        // Two bytes per pixel, so a 320 x 240 screen gives 153600 bytes.
        std::vector<std::uint8_t> bytes(ultrik2::kScreenPixelCount * 2);
        for (std::size_t i = 0; i < ultrik2::kScreenPixelCount; ++i)
            ultrik2::storeLE<std::uint16_t>(bytes.data() + 2 * i, screen.pixels()[i]);
        std::FILE* out = std::fopen(options.dumpScreenPath.toLocal8Bit().constData(), "wb");
        const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (out && std::fclose(out) != 0)
            return 1;
        if (!written) {
            std::perror("ultrik2-emulator: --dump-screen");
            return 1;
        }
        return 0;
    }

    // Records go to stderr unless a path is given, and that file is opened for appending so
    // earlier records stay.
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
