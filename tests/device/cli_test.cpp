// ultrik2-cli against emulated instruments: its output texts and exit codes.
#include "device/InstrumentService.h"

#include "CliRunner.h"
#include "EmulatorProcess.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <vector>

using namespace ultrik2;
using namespace ultrik2::test;

namespace {

} // namespace

TEST(Cli, DevicesListsPortModelAndDeviceNumber)
{
    EmulatorProcess a({"--serial", "2055", "--model", "0"});
    EmulatorProcess b({"--serial", "10", "--model", "1"});
    ASSERT_TRUE(a.started() && b.started());

    CliRun r = cli({"devices"}, {a.port(), b.port()});
    EXPECT_EQ(r.code, 0);
    // There is one tab-separated line per instrument, in the order the ports were given. Without
    // --lang the model names come out in Russian.
    EXPECT_EQ(r.text(),
              a.port() + QStringLiteral("\tУЛЬТРИК-2.1 №A007\n") + b.port() + QStringLiteral("\tУЛЬТРИК-2.2 №0010\n"));

    r = cli({"--lang", "en", "devices"}, {b.port()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text(), b.port() + QStringLiteral("\tULTRIK-2.2 №0010\n"));

    // devices exits 0 even when nothing is connected, whereas clock further down exits 1 with the
    // same message on standard error.
    r = cli({"devices"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text(), QStringLiteral("Прибор не подключен\n"));
}

// Named ports that cannot be instruments' are each named once on standard error with their cause;
// a relative name is taken from the current folder, so the instrument behind it is found.
TEST(Cli, DevicesNamesEachUnusablePortWithItsCause)
{
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.started());
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QFile regular(temp.filePath(QStringLiteral("file")));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    ASSERT_TRUE(QDir(temp.path()).mkdir(QStringLiteral("folder")));
    // This link is listed under the relative entry "emulated", so the tool must resolve it against
    // its working folder to reach the emulator.
    ASSERT_TRUE(QFile::link(emulator.port(), temp.filePath(QStringLiteral("emulated"))));

    struct Case {
        QString entry;
        QString warning; // empty: a usable port
    };
    const QString prefix = QStringLiteral("Unusable port in ULTRIK2_PORTS ''");
    const std::vector<Case> cases = {
        {QStringLiteral("missing"),
         prefix + temp.filePath(QStringLiteral("missing")) + QStringLiteral("'': file not found")},
        {QStringLiteral("file"), prefix + temp.filePath(QStringLiteral("file")) + QStringLiteral("'': not a device")},
        {QStringLiteral("folder"),
         prefix + temp.filePath(QStringLiteral("folder")) + QStringLiteral("'': it is a folder")},
        {QStringLiteral("/dev/zero"), prefix + QStringLiteral("/dev/zero'': not a terminal")},
        {QStringLiteral("emulated"), QString()},
    };
    QStringList entries;
    for (const Case& c : cases)
        entries.append(c.entry);

    QProcess p;
    prepareCli(p, entries);
    // Relative entries are resolved against this folder, which is why the expected warnings carry
    // the full temporary path.
    p.setWorkingDirectory(temp.path());
    p.start(cliPath(), {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("devices")});
    ASSERT_TRUE(p.waitForFinished(110000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
              temp.filePath(QStringLiteral("emulated")) + QStringLiteral("\tULTRIK-2.2 №123\n"));
    const QStringList warnings = QString::fromUtf8(p.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    for (const Case& c : cases)
        if (!c.warning.isEmpty())
            EXPECT_EQ(warnings.count(c.warning), 1) << c.warning.toStdString() << "\n"
                                                    << warnings.join(u'\n').toStdString();
    // Exactly four warning lines are expected: one for each unusable case, none for the usable
    // link, and nothing else.
    EXPECT_EQ(warnings.size(), 4) << warnings.join(u'\n').toStdString();
}

TEST(Cli, ClockSetsTheSelectedOrNamedInstrument)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString record = temp.filePath(QStringLiteral("clock.txt"));
    EmulatorProcess good({"--record", record});
    EmulatorProcess refusing({"--clock-status", "1", "--serial", "77"});
    ASSERT_TRUE(good.started() && refusing.started());

    // Reading the date before and after the run brackets the date the tool sent, even if the run
    // spans midnight.
    const QDate before = QDate::currentDate();
    CliRun r = cli({"clock"}, {good.port(), refusing.port()});
    const QDate after = QDate::currentDate();
    // With both ports listed and none named, the run succeeds and the good emulator's record holds
    // the date, so the refusing one was not the one set.
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text(), QStringLiteral("Выполнена синхронизация времени прибора\n"));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString recorded = QString::fromUtf8(file.readAll());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("clock year=(\\d+) month=(\\d+) day=(\\d+)")).match(recorded);
    ASSERT_TRUE(m.hasMatch()) << recorded.toStdString();
    // The day the tool read its clock lies between the two readings of this side's.
    const QDate sent(2000 + m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    EXPECT_TRUE(sent == before || sent == after) << recorded.toStdString();

    // --port picks the refusing emulator although another one is listed. The failure text goes
    // only to standard error.
    r = cli({"clock", "--port", refusing.port(), "--lang", "en"}, {good.port()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QStringLiteral("Instrument time synchronization error\n"));
    EXPECT_TRUE(r.out.isEmpty());

    r = cli({"clock"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QStringLiteral("Прибор не подключен\n"));
}

// A named port is the only one asked: another instrument hears nothing until a command lists all.
TEST(Cli, NamedPortIsTheOnlyOneAsked)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString log = temp.filePath(QStringLiteral("other.log"));
    EmulatorProcess other({"--log"}, log);
    EmulatorProcess named({"--serial", "77"});
    ASSERT_TRUE(other.started() && named.started());
    // This counts the request lines in the other emulator's log. It returns -1 when the log cannot
    // be read, so that case is not mistaken for zero requests.
    const auto requestsToOther = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).count(QStringLiteral("] request "))
                                              : -1;
    };

    CliRun r = cli({"clock", "--port", named.port()}, {other.port(), named.port()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text(), QStringLiteral("Выполнена синхронизация времени прибора\n"));
    EXPECT_EQ(requestsToOther(), 0);

    r = cli({"devices"}, {other.port(), named.port()});
    EXPECT_EQ(r.code, 0);
    // devices asks every listed port, so the other emulator now shows exactly one request.
    EXPECT_EQ(requestsToOther(), 1);
}

TEST(Cli, WrongUsageExitsWith2)
{
    const QStringList cases[] = {
        {},
        {"bogus"},
        {"--lang", "de", "devices"},
        {"devices", "--port", "x"},
        {"clock", "--port"},
        {"devices", "clock"},
    };
    // Every one of these argument lists must exit 2 with usage text on standard error, while
    // --help alone exits 0.
    for (const QStringList& args : cases) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Usage:"))) << args.join(' ').toStdString();
    }
    EXPECT_EQ(cli({"--help"}).code, 0);
}

TEST(Cli, EachCommandHasItsOwnHelpAndTheProgramItsVersion)
{
    const struct {
        const char* command;
        const char* option;
    } cases[] = {{"devices", "--lang"}, {"clock", "--port"},       {"read", "--output"},
                 {"info", "--lang"},    {"show", "--series-data"}, {"signal", "--position"}};
    for (const auto& c : cases) {
        const CliRun r = cli({QString::fromLatin1(c.command), QStringLiteral("--help")});
        EXPECT_EQ(r.code, 0) << c.command;
        EXPECT_TRUE(
            r.text().startsWith(QStringLiteral("Usage: ultrik2-cli [options] ") + QString::fromLatin1(c.command)))
            << r.text().toStdString();
        EXPECT_TRUE(r.text().contains(QString::fromLatin1(c.option))) << c.command;
        // An option of another command is refused, naming the command's own help.
        const CliRun wrong = cli({QString::fromLatin1(c.command), QStringLiteral("--bogus")});
        EXPECT_EQ(wrong.code, 2) << c.command;
        EXPECT_TRUE(wrong.err.contains(QString::fromLatin1(c.option))) << c.command;
    }
    const CliRun version = cli({"--version"});
    EXPECT_EQ(version.code, 0);
    // Only the program name and a major.minor prefix are checked, so any further version parts
    // still pass.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ultrik2-cli \\d+\\.\\d+")).match(version.text()).hasMatch())
        << version.text().toStdString();
}
