// The emulator's own behaviour over its pseudo-terminal: valid answers to every command, request
// assembly, the archive and screen content, the options and each injected fault.

#include "core/common/Checksum.h"
#include "core/materials/MaterialBlock.h"
#include "core/materials/MaterialDefaults.h"
#include "core/protocol/Frame.h"
#include "core/protocol/Messages.h"
#include "core/protocol/ScreenImage.h"

#include "CoreApplication.h"
#include "EmulatorProcess.h"
#include "Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ultrik2 {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Frame = std::vector<std::uint8_t>;
using test::EmulatorProcess;
// Every emulator here starts with exactly the options under test.
constexpr auto kBare = test::EmulatorStart::Bare;

// Builds a path in the system temp directory whose name carries this process's id, so two test
// runs at the same time never share a record, link or output file. Nothing is created on disk
// here.
std::filesystem::path tempPath(const std::string& name)
{
    return std::filesystem::temp_directory_path()
           / ("ultrik2-emulator-test-" + std::to_string(::getpid()) + "-" + name);
}

// The program's side of the port, reduced to raw reads and writes.
class Port {
public:
    explicit Port(const QString& path)
        : Port(path.toStdString())
    {
    }
    // Opens the port non-blocking and without making it a controlling terminal. On failure fd_
    // stays -1, so isOpen() reports false and the termios steps are skipped. Raw mode keeps the
    // terminal layer from translating or line-buffering bytes. The input flush throws away
    // anything queued before the test starts talking.
    explicit Port(const std::string& path)
    {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            return;
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd_, TCSANOW, &tio);
        ::tcflush(fd_, TCIFLUSH);
    }
    ~Port()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool isOpen() const { return fd_ >= 0; }

    // Succeeds only when this single write call takes every byte. A short write counts as failure
    // and is not retried, so callers assert on the result.
    bool write(std::span<const std::uint8_t> bytes)
    {
        return ::write(fd_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }

    // Collects bytes until a whole answer (L + 4 bytes) is in or `limit` has passed.
    // `reads` counts the reads that returned data.
    // `ends`, when given, takes the number of bytes in after each read.
    Frame receive(std::chrono::milliseconds limit, int* reads = nullptr, bool* hungUp = nullptr,
                  std::vector<std::size_t>* ends = nullptr)
    {
        Frame data;
        const auto end = Clock::now() + limit;
        for (;;) {
            // The size check comes before any wait, so a frame that is already complete returns at
            // once. A read can take up to 8192 bytes, so the data may run past the announced size
            // into a following answer; AssemblesRequestsThatArriveInParts relies on that.
            if (const auto size = frameSizeAnnounced(data); size && data.size() >= *size)
                return data;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                return data;
            pollfd p{fd_, POLLIN, 0};
            // A poll that times out or is interrupted just loops back to the top. There the
            // deadline check ends the call, and a frame that completed meanwhile is still
            // returned.
            if (::poll(&p, 1, int(left)) <= 0)
                continue;
            std::uint8_t buffer[8192];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                data.insert(data.end(), buffer, buffer + n);
                if (reads)
                    ++*reads;
                if (ends)
                    ends->push_back(data.size());
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // End of file, or a read error other than EAGAIN or EINTR, means the other side
                // has gone. This is reported through hungUp, together with whatever bytes came
                // before it.
                if (hungUp)
                    *hungUp = true;
                return data;
            }
        }
    }

    // Everything that arrives within `period`.
    Frame drain(std::chrono::milliseconds period)
    {
        Frame data;
        const auto end = Clock::now() + period;
        for (auto now = Clock::now(); now < end; now = Clock::now()) {
            pollfd p{fd_, POLLIN, 0};
            // The extra millisecond keeps poll from being called with a zero timeout when less
            // than a millisecond is left, because the cast truncates. Unlike receive, drain never
            // stops on a complete frame, so it also picks up bytes beyond a corrupted length.
            if (::poll(&p, 1, int(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1) <= 0)
                continue;
            std::uint8_t buffer[8192];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0)
                data.insert(data.end(), buffer, buffer + n);
        }
        return data;
    }

    // An empty result means either that the write failed or that nothing arrived within limit.
    // Callers cannot tell these two cases apart.
    Frame exchange(const Frame& request, std::chrono::milliseconds limit = 2000ms)
    {
        if (!write(request))
            return {};
        return receive(limit);
    }

private:
    int fd_ = -1;
};

// Returns the file's lines without their newlines. A file that is missing or unreadable gives an
// empty vector, which then fails the comparisons below.
std::vector<std::string> readLines(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(Emulator, AnswersEveryCommandWithAValidFrame)
{
    // Fixes serial, model, cell count and maximum piece, so the identify answer, the archive
    // information and the served piece sizes below all have known values.
    EmulatorProcess emu({"--serial", "2055", "--model", "1", "--cells", "3", "--max-piece", "1000"}, kBare);
    ASSERT_FALSE(emu.port().isEmpty());
    Port port(emu.port());
    ASSERT_TRUE(port.isOpen());

    // The identify request of the worked example, as literal bytes.
    const Frame identify = port.exchange({0x55, 0xAA, 0x08, 0x00, 0x00, 0x01, 0x00, 0x00, 0x05, 0x2A, 0x5C, 0x06});
    // The literal carries sequence 0 and the identify command, so the answer must echo both of
    // them.
    ASSERT_EQ(validateResponse(identify, 0, cmdIdentify), ResponseCheck::Valid);
    EXPECT_EQ(decodeIdentifyAnswer(identify), (IdentifyAnswer{0, 1, 2055}));

    struct Case {
        const char* name;
        Frame request;
        std::size_t size;
        std::uint8_t status;
    };
    // A size of 0 skips the size and status checks, which suits the screen piece, whose length
    // varies. The piece case asks for 1000 bytes from offset 31000 of cell 2. That ends at 32000,
    // inside the 32020-byte record, so 13 + 1000 + 3 + 4 = 1020 bytes come back.
    const Case cases[] = {
        {"clock", frame::makeClockRequest({2024, 5, 1, 12, 34, 56}, 1), 12, 0},
        {"materials read", frame::makeMaterialsReadRequest(2), 7 + 3360 + 1 + 4, 0},
        {"archive information", frame::makeArchiveInformationRequest(3), 272, 0},
        {"archive piece", frame::makeArchivePieceRequest(2, 31000, 1000, 4), 13 + 1000 + 3 + 4, 6},
        {"archive end", frame::makeArchiveEndRequest(5), 12, 0},
        {"screen piece", frame::makeScreenImageRequest(0, 6), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame answer = port.exchange(c.request);
        // Sequence and command are read back from each request's own header. Every case is then
        // checked for an answer that echoes them.
        const auto asked = decodeFrameHeader(c.request);
        ASSERT_TRUE(asked);
        ASSERT_EQ(validateResponse(answer, asked->sequence, asked->command), ResponseCheck::Valid);
        if (c.size != 0) {
            EXPECT_EQ(answer.size(), c.size);
            EXPECT_EQ(decodeAnswerStatus(answer), c.status);
        }
    }

    // The capacity stays 2000 whatever the options say, while --cells 3 sets both the archive
    // count and the used count to 3.
    const auto info = decodeArchiveInformation(port.exchange(frame::makeArchiveInformationRequest(7)));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->capacity, 2000);
    EXPECT_EQ(info->archiveCount, 3);
    EXPECT_EQ(info->usedCount, 3);
    EXPECT_EQ(info->recordSize, 32020);
    EXPECT_EQ(info->maxPiece, 1000);
    // Bit k of the bitmap stands for cell k + 1. Cells 1 to 3 therefore set the three low bits of
    // the first byte, and every later byte must be zero.
    EXPECT_EQ(info->usedBitmap[0], 0x07); // cells 1..3
    EXPECT_TRUE(std::all_of(info->usedBitmap.begin() + 1, info->usedBitmap.end(), [](auto b) { return b == 0; }));

    // The decoded piece must echo the cell, offset and count that were asked for.
    const auto piece = decodeArchivePiece(port.exchange(frame::makeArchivePieceRequest(2, 31000, 1000, 8)));
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->cell, 2);
    EXPECT_EQ(piece->offset, 31000);
    EXPECT_EQ(piece->count, 1000);

    // The material block from byte 7 is the factory table.
    const Frame materials = port.exchange(frame::makeMaterialsReadRequest(9));
    const auto read = decodeMaterialsReadAnswer(materials);
    ASSERT_TRUE(read);
    const auto table = decodeMaterialBlock(read->block);
    ASSERT_TRUE(table);
    MaterialTable defaults;
    loadMaterialDefaults(defaults);
    EXPECT_EQ(table->entries, defaults.entries);
    // Material 4's A2 = -1.99e-05 as its float bytes, at row 3, coefficient 2 of the block.
    const auto a2 = read->block.begin() + 2160 + 3 * 40 + 2 * 4;
    EXPECT_EQ(Frame(a2, a2 + 4), (Frame{0xED, 0xEE, 0xA6, 0xB7}));
}

TEST(Emulator, RefusesPiecesOutsideTheUsedCellsAndTheRecord)
{
    // The used cells include the first and the last cell number, and the maximum piece is an odd
    // value that the information answer must report unchanged.
    EmulatorProcess emu({"--used-cells", "1,3,17,2000", "--max-piece", "4079"}, kBare);
    Port port(emu.port());
    ASSERT_TRUE(port.isOpen());
    const Frame answer = port.exchange(frame::makeArchiveInformationRequest(0));
    ASSERT_EQ(validateResponse(answer, 0, cmdArchive), ResponseCheck::Valid);
    const auto info = decodeArchiveInformation(answer);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->usedCount, 4);
    EXPECT_EQ(info->maxPiece, 4079);
    std::vector<int> used;
    // cellUsed takes a zero-based index, so k + 1 turns it into the cell number.
    for (std::size_t k = 0; k < 2000; ++k)
        if (info->cellUsed(k))
            used.push_back(int(k + 1));
    EXPECT_EQ(used, (std::vector<int>{1, 3, 17, 2000}));

    struct Case {
        std::uint16_t cell, offset, count;
        bool served;
    };
    // 4079 bytes equals the maximum piece. 31941 + 79 ends exactly at 32020, the end of the
    // record. Cell 2 is unused, and cell 0 lies below the numbering. 31941 + 80 = 32021 is one
    // byte past the end, 4080 is one byte over the maximum, and a zero count is refused too.
    const Case cases[] = {
        {2000, 0, 4079, true}, {2000, 31941, 79, true}, {2, 0, 100, false}, {0, 0, 100, false},
        {1, 31941, 80, false}, {1, 0, 4080, false},     {1, 0, 0, false},
    };
    std::uint8_t seq = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.cell << " offset " << c.offset << " count " << c.count);
        const Frame answer = port.exchange(frame::makeArchivePieceRequest(c.cell, c.offset, c.count, seq));
        // Refusals are still well-formed answers that carry the sequence sent; only their status
        // differs.
        ASSERT_EQ(validateResponse(answer, seq++, cmdArchive), ResponseCheck::Valid);
        EXPECT_EQ(decodeAnswerStatus(answer) == archive_piece::statusPiece, c.served);
        // Only a served piece carries data, so only a served piece is longer than 20 bytes.
        EXPECT_EQ(answer.size() > 20, c.served);
    }
}

// Reads every used cell piece by piece, as the archive session does, and returns the records.
std::vector<Frame> readArchive(Port& port, int maxPiece)
{
    // One sequence counter runs across every request and wraps at 256 as a uint8_t. The emulator
    // must echo it each time.
    std::uint8_t seq = 0;
    const Frame answer = port.exchange(frame::makeArchiveInformationRequest(seq));
    const auto info = decodeArchiveInformation(answer);
    // Any bad answer makes the whole result empty, and the callers' record-count assertions then
    // catch that.
    if (validateResponse(answer, seq++, cmdArchive) != ResponseCheck::Valid || !info)
        return {};
    std::vector<Frame> records;
    for (int k = 0; k < 2000; ++k) {
        if (!info->cellUsed(std::size_t(k)))
            continue;
        Frame record;
        while (record.size() < 32020) {
            // Each request asks for the smaller of maxPiece and what is left of the record. With
            // 4000, eight pieces reach 32000 and a ninth asks for the last 20 bytes.
            const auto count = std::uint16_t(std::min<std::size_t>(std::size_t(maxPiece), 32020 - record.size()));
            const Frame answer = port.exchange(
                frame::makeArchivePieceRequest(std::uint16_t(k + 1), std::uint16_t(record.size()), count, seq));
            const auto piece = decodeArchivePiece(answer);
            // A piece whose count differs from the count asked aborts the read, so the offsets of
            // later requests stay in step with the record.
            if (validateResponse(answer, seq++, cmdArchive) != ResponseCheck::Valid || !piece
                || piece->status != archive_piece::statusPiece || piece->count != count)
                return {};
            record.insert(record.end(), piece->data.begin(), piece->data.end());
        }
        records.push_back(std::move(record));
    }
    return records;
}

// Record fields at their offsets in the instrument's record.
struct RecordFields {
    // Keeps only a reference to the record, so the Frame must outlive this object.
    explicit RecordFields(const Frame& r)
        : r(r)
    {
    }
    template <typename T>
    T at(std::size_t offset) const
    {
        return loadLE<T>(r.data() + offset);
    }
    std::uint32_t seriesKey() const { return at<std::uint32_t>(2); }
    // Byte 6 packs two values: position in the low four bits and series size in the high four
    // bits.
    int position() const { return r[6] & 0x0F; }
    int seriesSize() const { return r[6] >> 4; }
    // The date is one 16-bit word at byte 9: day in bits 0 to 4, month in bits 5 to 8, years after
    // 2000 from bit 9. For example 0x30A1 gives day 1, month 5 and year 2024.
    int day() const { return at<std::uint16_t>(9) & 0x1F; }
    int month() const { return (at<std::uint16_t>(9) >> 5) & 0x0F; }
    int year() const { return 2000 + (at<std::uint16_t>(9) >> 9); }
    int nameRuLength() const { return r[15]; }
    int nameEnLength() const { return r[51]; }
    int workMode() const { return r[127]; }
    int quantity() const { return r[129]; }
    int unitIndex() const { return r[130]; }
    int baseMm() const { return at<std::uint16_t>(132); }
    float timeUs() const { return at<float>(148); }
    float speed() const { return at<float>(152); }
    float result() const { return at<float>(156); }
    int sampleCount() const { return at<std::uint16_t>(161); }
    int startMarker() const { return at<std::uint16_t>(163); }
    int arrivalMarker() const { return at<std::uint16_t>(165); }
    int signalBytes() const { return at<std::uint16_t>(168); }
    std::uint32_t signalChecksum() const { return at<std::uint32_t>(170); }
    // 12-bit samples, most significant bit first, from 16-bit little-endian words.
    std::vector<int> samples() const
    {
        std::vector<int> out;
        for (int i = 0; i < sampleCount(); ++i) {
            int v = 0;
            for (int b = 0; b < 12; ++b) {
                // Sample i takes bits 12i to 12i + 11 of a stream that starts at byte 384. Each
                // bit is read from the top of its word downward. Sample 1, for instance, is the
                // low four bits of word 0 followed by the high eight bits of word 1.
                const int bit = 12 * i + b;
                const int word = at<std::uint16_t>(384 + std::size_t(bit / 16) * 2);
                v = (v << 1) | ((word >> (15 - bit % 16)) & 1);
            }
            out.push_back(v);
        }
        return out;
    }
    const Frame& r;
};

TEST(Emulator, ArchiveHoldsValidRealisticSeriesOnEveryResultTab)
{
    // With the default cell count the archive holds 40 records, which are read in 4000-byte
    // pieces.
    EmulatorProcess emu({"--seed", "7"}, kBare);
    Port port(emu.port());
    ASSERT_TRUE(port.isOpen());
    const std::vector<Frame> records = readArchive(port, 4000);
    ASSERT_EQ(records.size(), 40u);

    // Series per tab (0..4 by quantity, 5 crack depth), and plausible values in the base units.
    std::array<std::set<std::uint32_t>, 6> seriesPerTab;
    std::uint32_t previousKey = 0;
    int cell = 0;
    for (const Frame& bytes : records) {
        SCOPED_TRACE(testing::Message() << "cell " << ++cell);
        const RecordFields r(bytes);
        // The second argument of checksum32 counts four-byte units, as signalBytes / 4 below
        // shows. This call therefore covers the 384 bytes in front of the signal area, and a
        // correct record makes it zero.
        ASSERT_EQ(checksum32(bytes, 96), 0u);
        ASSERT_EQ(r.signalBytes(), 31636);
        ASSERT_EQ(checksum32(Bytes(bytes).subspan(384), std::size_t(r.signalBytes() / 4)), r.signalChecksum());
        // The keys may repeat within a series but must never fall from one cell to the next.
        EXPECT_GE(r.seriesKey(), previousKey); // series follow each other in key order
        previousKey = r.seriesKey();
        EXPECT_GE(r.position(), 1);
        EXPECT_LE(r.position(), r.seriesSize());
        EXPECT_GE(r.year(), 2022);
        EXPECT_TRUE(r.month() >= 1 && r.month() <= 12 && r.day() >= 1 && r.day() <= 31);
        EXPECT_TRUE(r.nameRuLength() > 0 && r.nameRuLength() <= 35);
        EXPECT_TRUE(r.nameEnLength() > 0 && r.nameEnLength() <= 35);

        const float speed = r.speed();
        EXPECT_TRUE(speed > 1500 && speed < 7000) << speed;
        // The time must match base over speed to within 1 percent. For example, 100 mm at 4000
        // gives 100 * 1000 / 4000 = 25.
        EXPECT_NEAR(r.timeUs(), r.baseMm() * 1000.0f / speed, 0.01f * r.timeUs());

        // Work mode 2 maps to tab 5, and any other mode uses the quantity as the tab. The
        // ASSERT_LE keeps the array index in range.
        const int tab = r.workMode() == 2 ? 5 : r.quantity();
        ASSERT_LE(tab, 5);
        seriesPerTab[std::size_t(tab)].insert(r.seriesKey());
        if (tab < 5) {
            // Tabs 0 to 2 divide the result by the factor for its unit index to get back to the
            // base unit. For example, 102 with factor 10.197162 gives about 10. Tabs 3 and 4 are
            // checked as stored.
            const float units[3][3] = {{1, 1, 10.197162f}, {1, 0.001f, 0.001f}, {1, 1000, 10197.162f}};
            const float v = tab < 3 ? r.result() / units[tab][r.unitIndex()] : r.result();
            const float ranges[5][2] = {{3, 100}, {2000, 2700}, {20, 60}, {30, 90}, {1500, 7000}};
            EXPECT_TRUE(v >= ranges[tab][0] && v <= ranges[tab][1]) << "tab " << tab << " value " << v;
        }

        // The whole signal area of samples, with the received pulse after the start marker.
        ASSERT_EQ(r.sampleCount(), 21090);
        EXPECT_GT(r.arrivalMarker(), r.startMarker());
        EXPECT_LT(r.arrivalMarker(), r.sampleCount());
        const std::vector<int> samples = r.samples();
        // After the arrival marker the signal must swing by more than 400 counts. Before the start
        // marker it must stay within 40.
        const auto [lo, hi] = std::minmax_element(samples.begin() + r.arrivalMarker(), samples.end());
        EXPECT_GT(*hi - *lo, 400);
        const auto [noiseLo, noiseHi] = std::minmax_element(samples.begin(), samples.begin() + r.startMarker());
        EXPECT_LT(*noiseHi - *noiseLo, 40); // quiet before the sounding pulse
    }
    // Every tab, including crack depth, must hold at least two distinct series.
    for (std::size_t tab = 0; tab < 6; ++tab)
        EXPECT_GE(seriesPerTab[tab].size(), 2u) << "tab " << tab;
}

TEST(Emulator, ContentIsDeterministicFromTheSeed)
{
    // Joins the first 4000-byte piece of cell 1 with a screen piece starting at pixel 20000. One
    // comparison therefore covers both archive content and screen content.
    auto firstCellAndScreenPiece = [](const char* seed) {
        EmulatorProcess emu({"--seed", seed, "--cells", "1"}, kBare);
        Port port(emu.port());
        Frame cell = port.exchange(frame::makeArchivePieceRequest(1, 0, 4000, 0));
        const Frame screen = port.exchange(frame::makeScreenImageRequest(20000, 1));
        cell.insert(cell.end(), screen.begin(), screen.end());
        return cell;
    };
    const Frame a = firstCellAndScreenPiece("5");
    // More than 4000 bytes shows that the piece really was served and was not just a refusal.
    ASSERT_GT(a.size(), 4000u);
    EXPECT_EQ(a, firstCellAndScreenPiece("5"));
    EXPECT_NE(a, firstCellAndScreenPiece("6"));
}

TEST(Emulator, ScreenPiecesMakeUpAWholeImage)
{
    EmulatorProcess emu({"--seed", "3"}, kBare);
    Port port(emu.port());
    ASSERT_TRUE(port.isOpen());
    auto pixels = std::make_unique<ScreenPixels>();
    std::uint32_t next = 0;
    int pieces = 0;
    // next must grow with every piece, and the 200-piece cap stops the loop even if it does not.
    // Each answer must also fit in 4096 bytes.
    while (next < kScreenPixelCount && pieces < 200) {
        const Frame answer = port.exchange(frame::makeScreenImageRequest(next, std::uint8_t(pieces)));
        ASSERT_EQ(validateResponse(answer, std::uint8_t(pieces), cmdScreenImage), ResponseCheck::Valid);
        ASSERT_LE(answer.size(), 4096u);
        const ScreenPieceResult piece = decodeScreenPiece(answer, *pixels);
        ASSERT_TRUE(piece.decoded()) << "piece from " << next;
        ASSERT_GT(piece.next, next);
        next = piece.next;
        ++pieces;
    }
    EXPECT_EQ(next, kScreenPixelCount);
    EXPECT_GT(pieces, 1);
    // At least five distinct colours rules out a blank or single-colour image.
    const std::set<std::uint16_t> colours(pixels->begin(), pixels->end());
    EXPECT_GE(colours.size(), 5u);
}

TEST(Emulator, ScreenMovesFromImageToImageUnlessKeptStill)
{
    // The sequence number runs across both images and is capped at 250. A piece that fails to
    // decode breaks out of the loop and keeps whatever pixels were filled by then.
    auto twoImages = [](const QStringList& arguments) {
        EmulatorProcess emu(arguments, kBare);
        Port port(emu.port());
        std::vector<std::vector<std::uint16_t>> images;
        std::uint8_t sequence = 0;
        for (int image = 0; image < 2; ++image) {
            auto pixels = std::make_unique<ScreenPixels>();
            std::uint32_t next = 0;
            while (next < kScreenPixelCount && sequence < 250) {
                const Frame answer = port.exchange(frame::makeScreenImageRequest(next, sequence));
                const ScreenPieceResult piece = decodeScreenPiece(answer, *pixels);
                EXPECT_TRUE(piece.decoded());
                if (!piece.decoded())
                    break;
                next = piece.next;
                ++sequence;
            }
            images.emplace_back(pixels->begin(), pixels->end());
        }
        return images;
    };
    const auto moving = twoImages({"--seed", "3"});
    ASSERT_EQ(moving.size(), 2u);
    // inner_product with plus and not_equal_to counts the pixel positions where the two images
    // differ.
    const auto changed = std::inner_product(moving[0].begin(), moving[0].end(), moving[1].begin(), 0, std::plus<>(),
                                            std::not_equal_to<>());
    EXPECT_GT(changed, 100);
    // Only the oscillogram moves: the title bar stays.
    EXPECT_TRUE(std::equal(moving[0].begin(), moving[0].begin() + 18 * kScreenWidth, moving[1].begin()));
    const auto still = twoImages({"--seed", "3", "--still-screen"});
    EXPECT_EQ(still[0], still[1]);
    // The still screen repeats exactly the first image of the moving screen under the same seed.
    EXPECT_EQ(still[0], moving[0]);
}

TEST(Emulator, AssemblesRequestsThatArriveInParts)
{
    EmulatorProcess emu({}, kBare);
    Port port(emu.port());
    ASSERT_TRUE(port.isOpen());

    // Noise first, then a request one byte at a time.
    const Frame request = frame::makeIdentifyRequest(11);
    // The four bytes of noise include 0x55 and 0xAA, which also open the identify literal above.
    // The emulator must therefore skip a false start before the real request.
    ASSERT_TRUE(port.write(Frame{0x00, 0x55, 0x13, 0xAA}));
    for (std::uint8_t b : request) {
        ASSERT_TRUE(port.write(Frame{b}));
        // The pause makes it likely that each byte arrives in a read of its own, so the request
        // really is assembled piece by piece.
        std::this_thread::sleep_for(3ms);
    }
    EXPECT_EQ(validateResponse(port.receive(2000ms), 11, cmdIdentify), ResponseCheck::Valid);

    // A request with a broken checksum gets no answer; the next one in the same write does.
    Frame broken = frame::makeIdentifyRequest(12);
    // Flipping the lowest bit of the last byte is enough to break the checksum.
    broken.back() ^= 0x01;
    Frame two = broken;
    const Frame clock = frame::makeClockRequest({2030, 1, 2, 3, 4, 5}, 13);
    two.insert(two.end(), clock.begin(), clock.end());
    ASSERT_TRUE(port.write(two));
    // The first answer to arrive carries sequence 13, which shows that nothing was sent for 12.
    EXPECT_EQ(validateResponse(port.receive(2000ms), 13, cmdSetClock), ResponseCheck::Valid);

    // Two whole requests in one write give two answers in order.
    Frame pair = frame::makeIdentifyRequest(14);
    const Frame end = frame::makeArchiveEndRequest(15);
    pair.insert(pair.end(), end.begin(), end.end());
    ASSERT_TRUE(port.write(pair));
    const Frame both = port.receive(2000ms);
    ASSERT_EQ(validateResponse(both, 14, cmdIdentify), ResponseCheck::Valid);
    // frameSizeAnnounced gives the length of the first answer. If one read held both answers, the
    // rest is split off; otherwise the second answer is read separately.
    const std::size_t first = frameSizeAnnounced(both).value_or(both.size());
    const Frame rest = both.size() > first ? Frame(both.begin() + std::ptrdiff_t(first), both.end())
                                           : port.receive(2000ms);
    EXPECT_EQ(validateResponse(rest, 15, cmdArchive), ResponseCheck::Valid);
}

TEST(Emulator, ClockRequestsAreRecordedAndAnsweredWithTheChosenStatus)
{
    const auto record = tempPath("clock.txt");
    std::filesystem::remove(record);
    {
        // The scope ends the emulator before the record file is read, so every line has been
        // written by then.
        EmulatorProcess emu({"--clock-status", "2", "--record", QString::fromStdString(record.string())}, kBare);
        Port port(emu.port());
        ASSERT_TRUE(port.isOpen());
        const Frame a = port.exchange(frame::makeClockRequest({2099, 12, 31, 23, 59, 59}, 0));
        ASSERT_EQ(validateResponse(a, 0, cmdSetClock), ResponseCheck::Valid);
        EXPECT_EQ(decodeAnswerStatus(a), 2);
        const Frame b = port.exchange(frame::makeClockRequest({2024, 3, 5, 9, 7, 45}, 1));
        ASSERT_EQ(validateResponse(b, 1, cmdSetClock), ResponseCheck::Valid);
    }
    // The year is written as two digits, and status 2 from --clock-status applies to every clock
    // request, not only the first.
    EXPECT_EQ(readLines(record),
              (std::vector<std::string>{"clock year=99 month=12 day=31 hour=23 minute=59 second=59 status=2",
                                        "clock year=24 month=3 day=5 hour=9 minute=7 second=45 status=2"}));
    std::filesystem::remove(record);
}

TEST(Emulator, MaterialsWritesFollowTheStatusSequenceAndKeepAcceptedTables)
{
    const auto record = tempPath("materials.txt");
    std::filesystem::remove(record);
    MaterialTable table;
    loadMaterialDefaults(table);
    table.entries[25].nameEn = QStringLiteral("Granite");
    table.entries[25].nameRu = QStringLiteral("Гранит");
    table.entries[7].coefficients[9] = 1.125f;
    // Changes two things from the defaults, names in entry 25 and one coefficient in entry 7, so
    // the stored table can be told apart from the factory table.
    const QByteArray block = encodeMaterialWriteBlock(table);
    const Bytes blockBytes(reinterpret_cast<const std::uint8_t*>(block.constData()), std::size_t(block.size()));
    {
        EmulatorProcess emu({"--write-status", "0,0,0,1", "--materials-status", "4", "--record",
                             QString::fromStdString(record.string())},
                            kBare);
        Port port(emu.port());
        ASSERT_TRUE(port.isOpen());
        std::vector<int> statuses;
        for (std::uint8_t seq = 0; seq < 5; ++seq) {
            const Frame a = port.exchange(frame::makeMaterialsWriteRequest(blockBytes, seq));
            ASSERT_EQ(validateResponse(a, seq, cmdMaterials), ResponseCheck::Valid);
            statuses.push_back(decodeAnswerStatus(a).value_or(-1));
        }
        // The statuses from --write-status are used in order. Once the list runs out its last
        // value repeats, so the fifth write is also answered with 1.
        EXPECT_EQ(statuses, (std::vector<int>{0, 0, 0, 1, 1}));

        const Frame read = port.exchange(frame::makeMaterialsReadRequest(5));
        ASSERT_EQ(validateResponse(read, 5, cmdMaterials), ResponseCheck::Valid);
        const auto answer = decodeMaterialsReadAnswer(read);
        ASSERT_TRUE(answer);
        // The read answer carries the status from --materials-status, apart from the write
        // statuses. It returns the table kept by the accepted write, and that table includes both
        // changes.
        EXPECT_EQ(answer->status, 4);
        const auto stored = decodeMaterialBlock(answer->block);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->entries, table.entries);
    }
    const auto lines = readLines(record);
    ASSERT_EQ(lines.size(), 5u);
    // rfind with position 0 returning 0 is a prefix test. Writes answered 0 are logged with
    // stored=0. Only the write answered 1 shows stored=1 and the names.
    EXPECT_EQ(lines[0].rfind("materials-write status=0 length=1444 stored=0", 0), 0u) << lines[0];
    EXPECT_EQ(lines[3].rfind("materials-write status=1 length=1444 stored=1 names=Granite|Noname-2", 0), 0u)
        << lines[3];
    std::filesystem::remove(record);
}

TEST(Emulator, ServesAClientThatClosesAndReopensThePort)
{
    const auto link = tempPath("port");
    // --link puts a symbolic link at this path that points to the real port, and the emulator
    // removes it when it exits.
    EmulatorProcess emu({"--link", QString::fromStdString(link.string())}, kBare);
    ASSERT_FALSE(emu.port().isEmpty());
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), emu.port().toStdString());
    for (std::uint8_t i = 0; i < 4; ++i) {
        // Alternates between the link and the real path. Each Port closes at the end of its
        // iteration, so the emulator must answer a freshly reopened port four times in a row.
        Port port(i % 2 ? link.string() : emu.port().toStdString());
        ASSERT_TRUE(port.isOpen());
        EXPECT_EQ(validateResponse(port.exchange(frame::makeIdentifyRequest(i)), i, cmdIdentify), ResponseCheck::Valid);
    }
    ::kill(pid_t(emu.pid()), SIGTERM);
    EXPECT_EQ(emu.exitCode(5000), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

// The bare loop client's whole read: the used cells its information names, at most CELLS of them,
// in pieces no larger than the instrument allows, saved back to back.
TEST(EmulatorLoop, FullReadSavesTheRecordsOfTheUsedCells)
{
    // Three used cells and a maximum piece of 3000 let the client's limit of two cells and its
    // piece size both show in the result.
    EmulatorProcess emu({"--used-cells", "2,5,9", "--max-piece", "3000"}, kBare);
    ASSERT_FALSE(emu.port().isEmpty());
    const auto file = tempPath("loop-records.bin");
    std::filesystem::remove(file);
    QProcess loop;
    // The client is given 4000 and 2. Its report must still say 2 cells in 3000-byte pieces, the
    // limit the emulator announces.
    loop.start(test::binDir() + QStringLiteral("/tools/emulator/ultrik2-emulator-loop"),
               {emu.port(), QStringLiteral("--full"), QStringLiteral("-o"), QString::fromStdString(file.string()),
                QStringLiteral("4000"), QStringLiteral("2")});
    ASSERT_TRUE(loop.waitForFinished(60000));
    EXPECT_EQ(loop.exitCode(), 0) << loop.readAllStandardError().toStdString();
    EXPECT_NE(loop.readAllStandardOutput().indexOf("2 cells (3000-byte pieces"), -1);

    Port port(emu.port());
    ASSERT_TRUE(port.isOpen());
    // Reads the archive again through this side's own reader to get the expected bytes. The saved
    // file must be the first two records back to back.
    const std::vector<Frame> records = readArchive(port, 3000);
    ASSERT_EQ(records.size(), 3u);
    Frame expected = records[0];
    expected.insert(expected.end(), records[1].begin(), records[1].end());
    std::ifstream in(file, std::ios::binary);
    const Frame saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(saved.size(), 2u * 32020u);
    EXPECT_TRUE(saved == expected);
    std::filesystem::remove(file);
}

TEST(Emulator, ExitsOnItsOwnWhenAsked)
{
    {
        // Exits with code 0 after 0.3 seconds without any request.
        EmulatorProcess emu({"--exit-after", "0.3"}, kBare);
        ASSERT_FALSE(emu.port().isEmpty());
        EXPECT_EQ(emu.exitCode(10000), 0);
    }
    {
        EmulatorProcess emu({"--exit-on-eof"}, kBare);
        ASSERT_FALSE(emu.port().isEmpty());
        // exitCode gives -1 while the process is still running, so the emulator must be alive
        // after 300 ms while stdin is open and must exit with 0 once stdin closes.
        EXPECT_EQ(emu.exitCode(300), -1);
        emu.closeStdin();
        EXPECT_EQ(emu.exitCode(10000), 0);
    }
    {
        EmulatorProcess emu({"--help"}, kBare);
        EXPECT_EQ(emu.exitCode(10000), 0);
        const QByteArray help = emu.output(1000);
        // The help text must mention every one of these options.
        for (const char* option : {"--serial",      "--model",      "--clock-status", "--record", "--write-status",
                                   "--cells",       "--used-cells", "--max-piece",    "--seed",   "--drop",
                                   "--corrupt",     "--late",       "--wrong-seq",    "--split",  "--disconnect-after",
                                   "--stall",       "--stall-at",   "--rate",         "--link",   "--exit-after",
                                   "--exit-on-eof", "--log"})
            EXPECT_TRUE(help.contains(option)) << option;
    }
    {
        EmulatorProcess emu({"--version"}, kBare);
        EXPECT_EQ(emu.exitCode(10000), 0);
        const QByteArray version = emu.output(1000);
        EXPECT_TRUE(version.startsWith("ultrik2-emulator ")) << version.toStdString();
        // "ultrik2-emulator " is 17 characters long, so index 17 is the first character after it
        // and must be a digit.
        EXPECT_TRUE(version.size() > 17 && std::isdigit(static_cast<unsigned char>(version[17])))
            << version.toStdString();
    }
    {
        // A fault rate of 1.5 is refused at start with exit code 2.
        EmulatorProcess emu({"--late", "1.5"}, kBare);
        EXPECT_EQ(emu.exitCode(10000), 2);
    }
}

// What each fault option at rate 1 makes of a valid identify answer (`request`).

void dropLosesTheAnswer(EmulatorProcess& emu, const Frame& request)
{
    Port port(emu.port());
    // Nothing may arrive within 600 ms.
    EXPECT_TRUE(port.exchange(request, 600ms).empty());
}

void corruptSpoilsEveryAnswer(EmulatorProcess& emu, const Frame&)
{
    Port port(emu.port());
    for (std::uint8_t seq = 0; seq < 6; ++seq) {
        ASSERT_TRUE(port.write(frame::makeIdentifyRequest(seq)));
        // drain is used in place of receive, so a corrupted length field cannot make the test stop
        // early or wait for more.
        const Frame a = port.drain(300ms); // a corrupted length must not hold bytes back
        // Every corrupted identify answer still arrives at its full 16 bytes.
        EXPECT_EQ(a.size(), 16u);
        EXPECT_NE(validateResponse(a, seq, cmdIdentify), ResponseCheck::Valid);
    }
}

void wrongSequenceAnswersTheNextNumber(EmulatorProcess& emu, const Frame& request)
{
    Port port(emu.port());
    const Frame a = port.exchange(request);
    // The request carries sequence 9. The answer is valid only when 10 is expected.
    EXPECT_EQ(validateResponse(a, 9, cmdIdentify), ResponseCheck::WrongSequence);
    EXPECT_EQ(validateResponse(a, 10, cmdIdentify), ResponseCheck::Valid);
}

void lateAnswersAfterTheWait(EmulatorProcess& emu, const Frame& request)
{
    Port port(emu.port());
    const auto sent = Clock::now();
    ASSERT_TRUE(port.write(request));
    // Nothing arrives in the first 300 ms. The answer must come at least 390 ms after sending,
    // with --late-ms 400 leaving 10 ms of slack.
    EXPECT_TRUE(port.receive(300ms).empty());
    const Frame a = port.receive(2000ms);
    EXPECT_GE(Clock::now() - sent, 390ms);
    EXPECT_EQ(validateResponse(a, 9, cmdIdentify), ResponseCheck::Valid);
}

// Requests 2 and 3 fall into the stall; once it is over, answers come again. The stall is long
// enough that a slow machine still puts both requests in it; its end is waited for, not timed.
void stallSilencesTheRequestsInIt(EmulatorProcess& emu, const Frame& request)
{
    Port port(emu.port());
    EXPECT_EQ(validateResponse(port.exchange(request), 9, cmdIdentify), ResponseCheck::Valid);
    // Both requests inside the stall must get no answer within 100 ms.
    EXPECT_TRUE(port.exchange(request, 100ms).empty());
    EXPECT_TRUE(port.exchange(request, 100ms).empty());
    Frame a;
    // Up to 40 tries of 300 ms each, about 12 seconds in all, wait for the stall to end.
    for (int tries = 0; a.empty() && tries < 40; ++tries)
        a = port.exchange(request, 300ms);
    EXPECT_EQ(validateResponse(a, 9, cmdIdentify), ResponseCheck::Valid);
}

// The answer comes in chunks: a read never ends inside one, and with the chunks far apart a reader
// sees more than one read even on a slow machine.
void splitSendsTheAnswerInChunks(EmulatorProcess& emu, const Frame& request)
{
    Port port(emu.port());
    ASSERT_TRUE(port.write(request));
    std::vector<std::size_t> ends;
    const Frame a = port.receive(5000ms, nullptr, nullptr, &ends);
    EXPECT_EQ(validateResponse(a, 9, cmdIdentify), ResponseCheck::Valid);
    EXPECT_GE(ends.size(), 2u);
    // With --split 5, every read ends at a multiple of 5 or at the full 16 bytes.
    for (const std::size_t end : ends) // 16 bytes as 5 + 5 + 5 + 1
        EXPECT_TRUE(end % 5 == 0 || end == 16) << end;
}

void rateThrottlesTheLink(EmulatorProcess& emu, const Frame&)
{
    Port port(emu.port());
    const auto sent = Clock::now();
    const Frame a = port.exchange(frame::makeMaterialsReadRequest(0), 3000ms);
    EXPECT_EQ(validateResponse(a, 0, cmdMaterials), ResponseCheck::Valid);
    // 3372 bytes less one 200-byte burst leaves 3172 bytes, which takes 158.6 ms at 20,000 per
    // second. The test checks 140 ms to leave slack.
    EXPECT_GE(Clock::now() - sent, 140ms); // 3372 bytes at 20,000 per second, less one 200-byte burst
}

void disconnectRemovesThePort(EmulatorProcess& emu, const Frame& request)
{
    const std::string path = emu.port().toStdString();
    Port port(path);
    EXPECT_EQ(validateResponse(port.exchange(request), 9, cmdIdentify), ResponseCheck::Valid);
    EXPECT_EQ(validateResponse(port.exchange(request), 9, cmdIdentify), ResponseCheck::Valid);
    // The third request comes after the two answers the option allows. It must bring a hang-up
    // instead of an answer.
    ASSERT_TRUE(port.write(request));
    bool hungUp = false;
    EXPECT_TRUE(port.receive(2000ms, nullptr, &hungUp).empty());
    EXPECT_TRUE(hungUp);
    EXPECT_EQ(emu.exitCode(5000), 0);
    struct stat st {};
    // Once the emulator has exited, the port path must no longer exist.
    EXPECT_NE(::stat(path.c_str(), &st), 0); // the port is gone
}

// The name serves as the test-name suffix and for printing, options go to the emulator, and check
// runs against the started emulator.
struct FaultCase {
    const char* name;
    QStringList options;
    void (*check)(EmulatorProcess& emulator, const Frame& request);
};

// Lets gtest print a case by its name alone in failure messages.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

// Every fault fires at its full rate, so each check can expect the fault on every answer it
// covers.
const FaultCase kFaultCases[] = {
    {"Drop", {"--drop", "1"}, dropLosesTheAnswer},
    {"Corrupt", {"--corrupt", "1"}, corruptSpoilsEveryAnswer},
    {"WrongSequence", {"--wrong-seq", "1"}, wrongSequenceAnswersTheNextNumber},
    {"Late", {"--late", "1", "--late-ms", "400"}, lateAnswersAfterTheWait},
    {"Stall", {"--stall", "2000", "--stall-at", "2"}, stallSilencesTheRequestsInIt},
    {"Split", {"--split", "5", "--split-gap", "150"}, splitSendsTheAnswerInChunks},
    {"Rate", {"--rate", "20000"}, rateThrottlesTheLink},
    {"DisconnectAfter", {"--disconnect-after", "2"}, disconnectRemovesThePort},
};

class EmulatorFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(EmulatorFault, DoesWhatItsOptionSays)
{
    const FaultCase& c = GetParam();
    EmulatorProcess emu(c.options, kBare);
    ASSERT_FALSE(emu.port().isEmpty());
    // Every check gets an identify request with sequence 9, which is why the checks validate
    // against 9.
    c.check(emu, frame::makeIdentifyRequest(9));
}

// Uses each case's name as the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Emulator, EmulatorFault, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Which answers are lost follows the seed alone. The pattern is read from the emulator's log and
// checked against the answers that came, so no wait of this side decides what counts as lost.
TEST(Emulator, FaultRatesFollowTheSeed)
{
    constexpr int kRequests = 24;
    auto pattern = [](const char* seed) {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("log"));
        // Half the answers are dropped. The log written to the temporary directory tells which
        // ones were dropped, and the directory is removed when the lambda returns.
        EmulatorProcess emu({"--drop", "0.5", "--seed", seed, "--log"}, kBare, log);
        Port port(emu.port());
        // All 24 requests are written at once, without waiting for any answer.
        for (int i = 0; i < kRequests; ++i)
            EXPECT_TRUE(port.write(frame::makeIdentifyRequest(std::uint8_t(i))));
        // Every request read and either answered or lost, as the log says once it has them all.
        QStringList lines;
        // Rereads the whole log on each poll. The condition is met once all 24 requests are logged
        // and each of them is marked as either lost or sent.
        const auto allTaken = [&] {
            QFile file(log);
            lines = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n') : QStringList();
            const auto count = [&lines](const char* what) {
                return std::count_if(lines.begin(), lines.end(),
                                     [what](const QString& l) { return l.contains(QLatin1String(what)); });
            };
            return count("request seq=") == kRequests && count("fault: answer lost") + count("] tx ") == kRequests;
        };
        if (!test::waitUntil(allTaken)) {
            ADD_FAILURE() << "the emulator did not take every request";
            return std::string();
        }
        // The order of outcomes in the log is taken as request order: '-' for a lost answer and
        // 'A' for a sent one.
        std::string fromLog;
        for (const QString& l : lines) {
            if (l.contains(QLatin1String("fault: answer lost")))
                fromLog += '-';
            else if (l.contains(QLatin1String("] tx ")))
                fromLog += 'A';
        }
        // The answers that came are those the log says were sent: 16 bytes each, run together.
        const auto answers = std::size_t(std::count(fromLog.begin(), fromLog.end(), 'A'));
        Frame stream;
        // Collects bytes until there are 16 for each answer the log reports as sent, or until 10
        // seconds have passed.
        for (const auto until = Clock::now() + 10s; stream.size() < 16 * answers && Clock::now() < until;) {
            const Frame more = port.drain(50ms);
            stream.insert(stream.end(), more.begin(), more.end());
        }
        std::string came(kRequests, '-');
        // Walks the stream in 16-byte steps and marks each answered sequence. Headers that fail to
        // decode, or sequences of 24 and above, are skipped.
        for (std::size_t at = 0; at + 16 <= stream.size(); at += 16) {
            const Bytes one = Bytes(stream).subspan(at, 16);
            const auto header = decodeFrameHeader(one);
            if (header && header->sequence < kRequests)
                came[header->sequence] = 'A';
        }
        EXPECT_EQ(came, fromLog);
        return fromLog;
    };
    const std::string a = pattern("21");
    const auto lost = std::count(a.begin(), a.end(), '-');
    // Of 24 answers, between 4 and 20 must be lost for a drop rate of 0.5.
    EXPECT_GT(lost, 3) << a;
    EXPECT_LT(lost, 21) << a;
    // The same seed must give the same pattern, and a different seed a different one.
    EXPECT_EQ(a, pattern("21"));
    EXPECT_NE(a, pattern("22"));
}

} // namespace
} // namespace ultrik2
