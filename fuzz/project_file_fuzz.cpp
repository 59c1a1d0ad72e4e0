// Arbitrary bytes as a project file in memory: the reader must refuse or accept without reading
// outside the input, and whatever it accepts must write back and read back unchanged.
#include "core/common/Checksum.h"
#include "core/project/ProjectFile.h"

#include <QBuffer>

#include <vector>

using namespace ultrik2;

namespace {

// Random bytes almost never carry right checksums; this puts in the magic, the length and both
// checksums so that the body layout behind them is explored as well.
std::vector<std::uint8_t> withFixedFrame(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> file(data, data + size);
    if (file.size() < kCheckedHeaderSize)
        return file;
    storeLE<std::uint32_t>(file.data() + project_offset::fileLength, std::uint32_t(file.size()));
    ChecksumStream sum;
    sum.feed(Bytes(file).subspan(kCheckedHeaderSize));
    sealHeader(kProjectFileFormat, file, sum.value());
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Inputs whose last byte is odd get their checksums fixed; the rest are read as they are.
    std::vector<std::uint8_t> fixed;
    if (size > 0 && (data[size - 1] & 1)) {
        fixed = withFixedFrame(data, size - 1);
        data = fixed.data();
        size = fixed.size();
    }
    const ProjectLoadResult r = readProjectBytes(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (r.outcome != ProjectLoadOutcome::Loaded) {
        if (r.fault == ProjectFault::None || !r.image.cells.empty() || !r.image.notes.empty())
            __builtin_trap();
        return 0;
    }
    const ProjectImage& image = r.image;
    if (image.cells.size() != r.header.cellCount || image.notes.size() != r.header.noteCount
        || std::size_t(image.comment.size()) != r.header.commentLength || image.deviceModel > 1)
        __builtin_trap();
    for (const ProjectNote& note : image.notes)
        if (std::size_t(note.text.size()) > kNoteMaxChars)
            __builtin_trap();

    QByteArray again;
    QBuffer buffer(&again);
    buffer.open(QIODevice::WriteOnly);
    if (writeProject(buffer, image, QDateTime(QDate(2023, 4, 20), QTime(15, 30, 5))) != SaveOutcome::done())
        __builtin_trap();
    buffer.close();
    const ProjectLoadResult back = readProjectBytes(again);
    if (back.outcome != ProjectLoadOutcome::Loaded || back.image.comment != image.comment
        || back.image.deviceSerial != image.deviceSerial || back.image.cells.size() != image.cells.size()
        || back.image.notes.size() != image.notes.size())
        __builtin_trap();
    for (std::size_t i = 0; i < image.cells.size(); ++i)
        if (back.image.cells[i].record.bytes != image.cells[i].record.bytes)
            __builtin_trap();
    for (std::size_t i = 0; i < image.notes.size(); ++i)
        if (back.image.notes[i].seriesKey != image.notes[i].seriesKey
            || back.image.notes[i].text != image.notes[i].text)
            __builtin_trap();
    return 0;
}
