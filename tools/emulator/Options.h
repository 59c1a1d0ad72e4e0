#pragma once
// Command-line options of ultrik2-emulator.

#include "core/protocol/Frame.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace ultrik2::emulator {

// A piece answer is 13 header bytes plus the data, padded to whole words, plus the checksum,
// and must fit the 4096 bytes a receiver accepts.
inline constexpr int kLargestPieceLimit = 4079;

struct Options {
    // Identity.
    std::uint16_t serial = 123;
    std::uint8_t model = 1;
    std::uint8_t identifyStatus = 0;

    // Clock and materials.
    std::uint8_t clockStatus = 0;
    std::uint8_t materialsReadStatus = 0;
    std::vector<std::uint8_t> writeStatuses{1}; // the last one repeats
    QString recordPath;                         // empty: standard error

    // Archive.
    std::vector<int> usedCells; // 1-based, ascending, unique
    int largestPiece = 4000;
    std::uint64_t seed = 1;

    // Screen.
    bool stillScreen = false; // every image is the first frame
    QString dumpScreenPath;   // write the first frame's pixels there and exit

    // Faults, probabilities per answer.
    double dropRate = 0.0;
    double corruptRate = 0.0;
    double lateRate = 0.0;
    int lateMs = 400;
    double wrongSequenceRate = 0.0;
    double misplaceRate = 0.0; // an archive piece answered with the piece before it (or after the first)
    int splitBytes = 0;        // 0: answers go out whole
    int splitGapMs = 2;
    std::optional<long long> disconnectAfter;
    int stallMs = 0;                  // 0: never stalls
    long long stallAt = 0;            // the request that starts the stall (1-based)
    long long rateBytesPerSecond = 0; // 0: as fast as the link goes

    // Process.
    QString linkPath;
    double exitAfterSeconds = 0.0; // 0: never
    bool exitOnStdinEof = false;
    bool log = false;
};

struct ParseResult {
    std::optional<Options> options; // empty: exit with `exitCode` after printing `message`
    int exitCode = 0;
    QString message;
};

// `arguments` includes the program name first, as QCoreApplication::arguments() gives it.
ParseResult parseOptions(const QStringList& arguments);

// "1-10,15,2000" into sorted unique numbers in [lo, hi]; empty on a syntax or range error.
std::optional<std::vector<int>> parseNumberList(const QString& text, int lo, int hi);

} // namespace ultrik2::emulator
