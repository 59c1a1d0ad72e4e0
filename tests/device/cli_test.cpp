// ultrik2-cli against emulated instruments: its output texts and exit codes.
#include "device/Discovery.h"

#include "CliRunner.h"
#include "EmulatorProcess.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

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
    EXPECT_EQ(r.text(),
              a.port() + QStringLiteral("\tУЛЬТРИК-2.1 №A007\n") + b.port() + QStringLiteral("\tУЛЬТРИК-2.2 №0010\n"));

    r = cli({"--lang", "en", "devices"}, {b.port()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text(), b.port() + QStringLiteral("\tULTRIK-2.2 №0010\n"));

    r = cli({"devices"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text(), QStringLiteral("Прибор не подключен\n"));
}

TEST(Cli, ClockSetsTheSelectedOrNamedInstrument)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString record = temp.filePath(QStringLiteral("clock.txt"));
    EmulatorProcess good({"--record", record});
    EmulatorProcess refusing({"--clock-status", "1", "--serial", "77"});
    ASSERT_TRUE(good.started() && refusing.started());

    const QDate before = QDate::currentDate();
    CliRun r = cli({"clock"}, {good.port(), refusing.port()});
    const QDate after = QDate::currentDate();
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
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ultrik2-cli \\d+\\.\\d+")).match(version.text()).hasMatch())
        << version.text().toStdString();
}
