/*
 * Implements the screenshot and materials subcommands. Each handler checks its arguments, starts
 * the instrument service where a device is needed, runs one device exchange and then stops the
 * service. The screenshot handler drives a LiveScreen session inside a local event loop until the
 * first complete image arrives. It then saves that image as a bitmap file or, through the
 * separately loaded drawing module, as a PNG. The materials handler dispatches on its first
 * positional word to one of four actions, and every refusal comes back as an Output carrying
 * localized text.
 */
#include "InstrumentCli.h"

#include "core/common/AtomicSave.h"
#include "core/materials/MaterialDefaults.h"
#include "core/materials/MaterialFile.h"
#include "device/InstrumentService.h"

#include "Pages.h"
#include "core/app/MessageLog.h"
#include "core/instrument/LiveScreen.h"
#include "core/instrument/MaterialsTransfer.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>

#include <charconv>
#include <memory>

namespace ultrik2::cli {

namespace {

// Shared -o/--output option taking a FILE value; every handler here reads it back by its long name
// "output".
QCommandLineOption outputOption(const QString& what)
{
    return {{QStringLiteral("o"), QStringLiteral("output")}, what, QStringLiteral("FILE")};
}

// Appends only the file name, not its folder, then the two closing apostrophes: for
// /tmp/shots/a.bmp the line ends in a.bmp''.
QString savedLine(Text text, const QString& path, Language language)
{
    return textFor(text, language) + QFileInfo(path).fileName() + QStringLiteral("''\n");
}

// One complete image through the screen session, as the screen window fetches it.
Output screenshot(const Invocation& in)
{
    // A path given without -o is refused here rather than silently ignored.
    if (!in.positional.isEmpty())
        return in.usageError(QStringLiteral("screenshot takes no arguments"));
    const QString path = in.value(QStringLiteral("output"));
    if (path.isEmpty())
        return in.usageError(QStringLiteral("-o FILE is required"));
    // Nothing is fetched that could not be saved.
    if (const FileCause refused = roomForFile(path, 0); refused != FileCause::None)
        return failure(fileFailureText(Text::LogScreenSaveError, path, fileCauseText(refused), in.language));

    // instrumentService fills refusal and returns null when no instrument can be used; that Output
    // is then returned unchanged.
    Output refusal;
    auto instruments = instrumentService(in, refusal);
    if (!instruments)
        return refusal;
    MessageLog log;
    log.setLanguage(in.language);
    // The session writes its messages into this local log, in the command's language.
    LiveScreen session(*instruments, log);
    auto image = std::make_unique<BitmapFileImage>();
    bool complete = false;
    // imageShown can fire while no full image has been shown yet; only the first signal with at
    // least one shown image copies the bitmap and asks the session to close, and the complete flag
    // makes every later signal a no-op.
    QObject::connect(&session, &LiveScreen::imageShown, [&] {
        if (complete || session.imagesShown() == 0)
            return;
        complete = true;
        *image = session.bitmap();
        session.requestClose();
    });
    // Blocks until the session emits closed, whether after the requested close or on its own;
    // complete tells the two cases apart afterwards.
    QEventLoop loop;
    QObject::connect(&session, &LiveScreen::closed, &loop, &QEventLoop::quit);
    // The session is opened only after both connections exist, so neither the first image nor an
    // early close can be missed.
    session.open(instruments->selectedDevice().instrument, QString());
    loop.exec();
    // The service is stopped before anything is written, on success and on failure alike.
    instruments->stop();

    // complete is still false when the session closed before delivering a full image.
    if (!complete)
        return failure(textFor(Text::CliNoScreenImage, in.language));
    SaveOutcome written;
    // The extension alone picks the format, case-insensitively: shot.BMP gets the raw bitmap file,
    // while shot.png or any other name gets a PNG.
    if (path.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)) {
        written = writeBitmapFile(path, *image);
    } else {
        QString error;
        // The drawing module is loaded only on this path; if it cannot be loaded, the fetched
        // image is dropped and the loader's reasons are returned.
        const PagesApi* pages = loadPages(error);
        if (!pages)
            return failure(error);
        written = pages->writePng(image->data(), image->size(), path);
    }
    // Both writers report through SaveOutcome, so one failure message covers either format.
    if (!written.saved())
        return failure(fileFailureText(Text::LogScreenSaveError, path, fileCauseText(written.cause), in.language));
    return success(savedLine(Text::LogScreenSaved, path, in.language));
}

// Builds the file image with an empty name, the given serial and the current time, then writes it.
// A build that yields nothing is reported with the TooLarge cause. Success prints the message
// followed by the full path as given.
Output saveTable(const MaterialTable& table, std::uint16_t serial, const QString& path, Text done, Language l)
{
    const auto image = buildMaterialFile(table, QString(), serial, QDateTime::currentDateTime());
    const SaveOutcome written = image ? writeMaterialFile(path, *image) : SaveOutcome::failed(FileCause::TooLarge);
    if (!written.saved())
        return failure(fileFailureText(Text::MsgMaterialsSaveError, path, fileCauseText(written.cause), l));
    return success(textFor(done, l) + QStringLiteral(": ") + path + u'\n');
}

// The refusal of a material file: the message, the file and the cause.
Output loadRefusal(const QString& file, const MaterialLoadResult& loaded, Language l)
{
    return failure(fileFailureText(Text::MsgMaterialsReadFromFileError, file, fileCauseText(loaded.cause), l));
}

// Checks -o and the room for the file, connects, reads the table from the selected instrument and
// stops the service. It then saves the table with that instrument's serial.
Output readMaterials(const Invocation& in)
{
    const QString path = in.value(QStringLiteral("output"));
    if (path.isEmpty())
        return in.usageError(QStringLiteral("-o FILE is required"));
    if (const FileCause refused = roomForFile(path, 0); refused != FileCause::None)
        return failure(fileFailureText(Text::MsgMaterialsSaveError, path, fileCauseText(refused), in.language));
    Output refusal;
    auto instruments = instrumentService(in, refusal);
    if (!instruments)
        return refusal;
    // The device is copied out before the transfer, so the read and the later save use the same
    // instrument and serial.
    const SelectedDevice device = instruments->selectedDevice();
    const MaterialsTransferOutcome read =
        transferMaterials(*instruments, [&device](MaterialsTransfer& t) { t.read(device.instrument); });
    // Stopped whether or not the read succeeded.
    instruments->stop();
    if (!read.done())
        return failure(textFor(Text::MsgMaterialsReadFromDeviceError, in.language));
    return saveTable(read.table, device.instrument.serial, path, Text::MsgMaterialsReadFromDevice, in.language);
}

// The file is read and checked before any connection is made, so a file that cannot be read never
// opens the port.
Output writeMaterials(const Invocation& in, const QString& file)
{
    const MaterialLoadResult loaded = readMaterialFile(file);
    if (!loaded.ok())
        return loadRefusal(file, loaded, in.language);
    Output refusal;
    auto instruments = instrumentService(in, refusal);
    if (!instruments)
        return refusal;
    // The action given here chooses the write; the outcome's done() then decides between the two
    // messages.
    const MaterialsTransferOutcome written = transferMaterials(*instruments, [&](MaterialsTransfer& t) {
        t.write(instruments->selectedDevice().instrument, loaded.table);
    });
    instruments->stop();
    if (!written.done())
        return failure(textFor(Text::MsgMaterialsWriteToDeviceError, in.language));
    return success(textFor(Text::MsgMaterialsWrittenToDevice, in.language) + u'\n');
}

// A name as one field of a tab-separated line: a backslash, a tab, a line feed and a carriage
// return in it are written \\, \t, \n and \r.
QString fieldText(const QString& name)
{
    // Reserving the name's length covers the common case of no escapes; each escape adds one
    // character.
    QString text;
    text.reserve(name.size());
    for (const QChar c : name) {
        // Escaping the backslash itself keeps the text unambiguous: a name holding a backslash
        // followed by t prints as \\t, while a real tab prints as \t.
        switch (c.unicode()) {
        case u'\\': text += QStringLiteral("\\\\"); break;
        case u'\t': text += QStringLiteral("\\t"); break;
        case u'\n': text += QStringLiteral("\\n"); break;
        case u'\r': text += QStringLiteral("\\r"); break;
        default: text += c;
        }
    }
    return text;
}

// Number, both names and the ten coefficients, tab-separated, under a header line.
Output showMaterials(const Invocation& in, const QString& file)
{
    const MaterialLoadResult loaded = readMaterialFile(file);
    if (!loaded.ok())
        return loadRefusal(file, loaded, in.language);
    const Language l = in.language;
    QStringList header = {textFor(Text::CliMaterialsNumber, l), textFor(Text::CliMaterialsNameRu, l),
                          textFor(Text::CliMaterialsNameEn, l)};
    // Ten coefficient columns: A0 to A3, B0 to B2, then gamma and phi under their localized names,
    // then K. The loop below prints e.coefficients in that same order.
    header << QStringLiteral("A0") << QStringLiteral("A1") << QStringLiteral("A2") << QStringLiteral("A3")
           << QStringLiteral("B0") << QStringLiteral("B1") << QStringLiteral("B2") << textFor(Text::CoefficientGamma, l)
           << textFor(Text::CoefficientPhi, l) << QStringLiteral("K");
    QString text = header.join(u'\t') + u'\n';
    // Row numbers start at 1 while the entry index starts at 0; all kMaterialCount entries are
    // printed, including those with empty names.
    for (std::size_t m = 0; m < kMaterialCount; ++m) {
        const MaterialEntry& e = loaded.table.entries[m];
        QStringList row = {QString::number(m + 1), fieldText(e.nameRu), fieldText(e.nameEn)};
        // The shortest text that reads back as the same 32-bit float.
        for (float c : e.coefficients) {
            // 32 bytes hold any float in to_chars' shortest form, which is independent of the
            // locale and always uses a dot.
            char digits[32];
            const auto end = std::to_chars(digits, digits + sizeof digits, c).ptr;
            row << QString::fromLatin1(digits, end - digits);
        }
        text += row.join(u'\t') + u'\n';
    }
    return success(text);
}

// Needs no instrument: the defaults are loaded into a fresh table and saved with serial 0.
Output defaultMaterials(const Invocation& in)
{
    const QString path = in.value(QStringLiteral("output"));
    if (path.isEmpty())
        return in.usageError(QStringLiteral("-o FILE is required"));
    MaterialTable table;
    loadMaterialDefaults(table);
    return saveTable(table, 0, path, Text::MsgMaterialsDefaults, in.language);
}

// The first positional word chooses the action, and the count of remaining words must match it.
// read and defaults take no file, while write and show take one. Anything else is a usage error,
// and with no words at all files is -1.
Output materials(const Invocation& in)
{
    const QString action = in.positional.value(0);
    const qsizetype files = in.positional.size() - 1;
    if (action == QLatin1String("read") && files == 0)
        return readMaterials(in);
    if (action == QLatin1String("write") && files == 1)
        return writeMaterials(in, in.positional[1]);
    if (action == QLatin1String("show") && files == 1)
        return showMaterials(in, in.positional[1]);
    if (action == QLatin1String("defaults") && files == 0)
        return defaultMaterials(in);
    return in.usageError(QStringLiteral("expected: read -o FILE | write FILE | show FILE | defaults -o FILE"));
}

} // namespace

// The name, the usage synopsis, the help text, a factory for the options and the handler, in that
// brace order.
Command screenshotCommand()
{
    return {QStringLiteral("screenshot"), QStringLiteral("[--port NAME] -o FILE"),
            QStringLiteral("Fetch one complete screen image of the selected (first) instrument, or of the\n"
                           "one on port NAME: the 324 x 244 bitmap file with its frame when FILE ends in\n"
                           ".bmp, else a PNG of the same picture."),
            [] {
                return QList<QCommandLineOption>{portOption(), outputOption(QStringLiteral("The image file."))};
            },
            screenshot};
}

// All four actions share one option list, so --port and -o are accepted by every action; show, for
// instance, reads neither.
Command materialsCommand()
{
    return {QStringLiteral("materials"),
            QStringLiteral("read [--port NAME] -o FILE | write [--port NAME] FILE |\n"
                           "                   show FILE | defaults -o FILE"),
            QStringLiteral("The material table: read the instrument's into a material file, write a file's\n"
                           "table to the instrument, show a file's table as tab-separated text, or write\n"
                           "the default table to a file. In the names shown a backslash, a tab, a line feed\n"
                           "and a carriage return are written \\\\, \\t, \\n and \\r."),
            [] {
                return QList<QCommandLineOption>{portOption(), outputOption(QStringLiteral("The material file."))};
            },
            materials};
}

} // namespace ultrik2::cli
