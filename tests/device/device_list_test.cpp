// The device list, the user's choice, the folders and the candidate ports, without a thread or a port.
#include "core/protocol/ClockOutcome.h"
#include "device/Discovery.h"

#include "QtPrinters.h"
#include "core/app/Folders.h"
#include "core/instrument/DeviceList.h"
#include "core/instrument/DeviceSelection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <stdlib.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace ultrik2;

namespace {

// Field order is port, serial, model: kB is serial 2055, model 1.
struct Instrument {
    const char* port;
    std::uint16_t serial;
    std::uint8_t model;
};

// Fills entries from 0 in the given order, each marked present, with the InstrumentId built model
// first; any further entries keep their default.
DeviceTable table(std::initializer_list<Instrument> instruments)
{
    DeviceTable t;
    std::size_t n = 0;
    for (const Instrument& i : instruments)
        t[n++] = DeviceEntry{true, QString::fromUtf8(i.port), InstrumentId{i.model, i.serial}};
    return t;
}

// The count passed with the table is the number of instruments given, so the two always agree.
DeviceListUpdate update(DeviceList& list, std::initializer_list<Instrument> instruments)
{
    return list.updateDeviceList(table(instruments), static_cast<std::uint16_t>(instruments.size()));
}

// The expected texts below show model 0 as 2.1, model 1 as 2.2, and serial 2055 as A007.
const Instrument kA{"/dev/pts/1", 5, 0};
const Instrument kB{"/dev/pts/2", 2055, 1};
const Instrument kC{"/dev/pts/3", 123, 1};

DeviceLogLine connected(const Instrument& i)
{
    return {Text::LogDeviceConnected, InstrumentId{i.model, i.serial}};
}
DeviceLogLine disconnected(const Instrument& i)
{
    return {Text::LogDeviceDisconnected, InstrumentId{i.model, i.serial}};
}
// A selection is a port together with an instrument identity; both take part when selections are
// compared.
SelectedDevice selectionOf(const Instrument& i)
{
    return {QString::fromUtf8(i.port), InstrumentId{i.model, i.serial}};
}

} // namespace

TEST(DeviceList, NotConnectedAtStartThenOneInstrumentComesAndGoes)
{
    DeviceList list;
    // The single not-connected entry at index 0 with a count of 0.
    const DeviceListView notConnected{{QStringLiteral("Прибор не подключен")}, 0, QStringLiteral("0")};

    // The first update refills the list even though nothing was found, and logs nothing, as no
    // instrument came or went.
    DeviceListUpdate u = list.updateDeviceList(DeviceTable{}, 0);
    EXPECT_TRUE(u.refilled);
    EXPECT_EQ(u.view, notConnected);
    EXPECT_TRUE(u.log.empty());
    EXPECT_FALSE(list.selectedDevice().connected());
    // With nothing connected the selected port is the text None, not an empty string.
    EXPECT_EQ(list.selectedPort(), QStringLiteral("None"));

    u = list.updateDeviceList(DeviceTable{}, 0);
    // An unchanged result does not refill the list.
    EXPECT_FALSE(u.refilled);
    EXPECT_TRUE(u.log.empty());

    u = update(list, {kC});
    // One instrument arriving refills the list, logs its connection and selects it.
    EXPECT_TRUE(u.refilled);
    EXPECT_EQ(u.view, (DeviceListView{{QStringLiteral("УЛЬТРИК-2.2 №123")}, 0, QStringLiteral("1")}));
    EXPECT_EQ(u.log, std::vector<DeviceLogLine>{connected(kC)});
    EXPECT_EQ(list.selectedDevice(), selectionOf(kC));

    // Further passes with the same instrument are quiet: no refill and no log.
    for (int i = 0; i < 3; ++i) {
        u = update(list, {kC});
        EXPECT_FALSE(u.refilled);
        EXPECT_TRUE(u.log.empty());
    }

    u = list.updateDeviceList(DeviceTable{}, 0);
    EXPECT_EQ(u.view, notConnected);
    // The loss logs the disconnection and leaves an empty selection.
    EXPECT_EQ(u.log, std::vector<DeviceLogLine>{disconnected(kC)});
    EXPECT_EQ(list.selectedDevice(), SelectedDevice{});
    // Staying empty logs nothing more.
    EXPECT_TRUE(list.updateDeviceList(DeviceTable{}, 0).log.empty());
}

TEST(DeviceList, SelectionIsKeptOrMovesToTheFirstRemaining)
{
    struct Case {
        const char* name;
        // Picks 0, 1 and 2 select A, B and C.
        int pick;                                // the user's choice among A, B, C
        std::initializer_list<Instrument> after; // the next discovery
        Instrument selected;
        int index;
        std::vector<DeviceLogLine> log;
    };
    // Picking B and losing it moves the selection to A, the first remaining; picking C and losing
    // A keeps C, now at index 1; C seen on another port counts as C gone and a new instrument
    // come, and with C's entry gone the selection moves to A.
    const Case cases[] = {
        {"unselected one removed", 0, {kA, kC}, kA, 0, {disconnected(kB)}},
        {"selected one removed", 1, {kA, kC}, kA, 0, {disconnected(kB)}},
        {"first removed keeps the later selection", 2, {kB, kC}, kC, 1, {disconnected(kA)}},
        {"selected first one removed", 0, {kB, kC}, kB, 0, {disconnected(kA)}},
        {"same serial on another port is another instrument",
         2,
         {kA, kB, {"/dev/pts/9", 123, 1}},
         kA,
         0,
         {disconnected(kC), connected({"/dev/pts/9", 123, 1})}},
    };
    for (const Case& c : cases) {
        DeviceList list;
        // Each case starts from the not-connected list, as at start, so the three instruments come
        // as a change and are logged.
        list.updateDeviceList(DeviceTable{}, 0);
        const DeviceListUpdate first = update(list, {kA, kB, kC});
        EXPECT_EQ(first.log, (std::vector<DeviceLogLine>{connected(kA), connected(kB), connected(kC)})) << c.name;
        EXPECT_EQ(first.view.texts,
                  (QStringList{QStringLiteral("УЛЬТРИК-2.1 №005"), QStringLiteral("УЛЬТРИК-2.2 №A007"),
                               QStringLiteral("УЛЬТРИК-2.2 №123")}));
        // With three instruments found, the first is selected by default.
        EXPECT_EQ(list.selectedDevice(), selectionOf(kA)) << c.name;

        list.selectDeviceByIndex(c.pick);
        const DeviceListUpdate u = list.updateDeviceList(table(c.after), std::uint16_t(c.after.size()));
        EXPECT_TRUE(u.refilled) << c.name;
        EXPECT_EQ(u.view.index, c.index) << c.name;
        // The count text is the number of instruments now present, in decimal.
        EXPECT_EQ(u.view.countText, QString::number(c.after.size())) << c.name;
        EXPECT_EQ(list.selectedDevice(), selectionOf(c.selected)) << c.name;
        EXPECT_EQ(u.log, c.log) << c.name;
    }
}

TEST(DeviceList, EveryChangeOfTheSelectionIsAnnouncedOnceAndNothingElse)
{
    DeviceList list;
    std::vector<SelectedDevice> announced;
    // Every emission is recorded; each step clears the record first, so a step's expected list
    // holds exactly what that step announced.
    QObject::connect(&list, &DeviceList::selectionChanged, [&](const SelectedDevice& s) { announced.push_back(s); });
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<SelectedDevice> expected; // announced by this step
    };
    // The steps that announce nothing: the same instruments again, picking what is already picked,
    // the picked instrument moving to another index, and picking the not-connected entry while
    // nothing is connected; a selection is compared by port and identity, not by list position.
    const std::vector<Step> steps = {
        {"nothing found at start", [&] { list.updateDeviceList(DeviceTable{}, 0); }, {SelectedDevice{}}},
        {"two arrive: the first is taken",
         [&] {
             update(list, {kA, kC});
         },
         {selectionOf(kA)}},
        {"the same two again",
         [&] {
             update(list, {kA, kC});
         },
         {}},
        {"the user picks the second", [&] { list.selectDeviceByIndex(1); }, {selectionOf(kC)}},
        {"and picks it again", [&] { list.selectDeviceByIndex(1); }, {}},
        {"another one goes, the picked one moves up", [&] { update(list, {kC}); }, {}},
        {"the picked one goes too", [&] { update(list, {kB}); }, {selectionOf(kB)}},
        {"all go", [&] { list.updateDeviceList(DeviceTable{}, 0); }, {SelectedDevice{}}},
        {"the not-connected entry is picked", [&] { list.selectDeviceByIndex(0); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        announced.clear();
        step.act();
        EXPECT_EQ(announced, step.expected);
        // The current selection is checked only for steps that announced something.
        if (!step.expected.empty()) {
            EXPECT_EQ(list.selectedDevice(), step.expected.back());
        }
    }
}

TEST(DeviceList, RefillShowsTheOtherLanguageAndTheUsersChoice)
{
    DeviceList list;
    list.updateDeviceList(DeviceTable{}, 0);
    update(list, {kA, kC});
    list.selectDeviceByIndex(1);
    // refillDeviceList rebuilds the texts in the newly set language without a discovery, keeping
    // the picked index 1 and the count 2.
    list.setLanguage(Language::English);
    EXPECT_EQ(list.refillDeviceList(),
              (DeviceListView{{QStringLiteral("ULTRIK-2.1 №005"), QStringLiteral("ULTRIK-2.2 №123")},
                              1,
                              QStringLiteral("2")}));

    // The language also applies to the not-connected entry of a list filled for the first time.
    DeviceList empty;
    empty.setLanguage(Language::English);
    EXPECT_EQ(empty.updateDeviceList(DeviceTable{}, 0).view.texts,
              QStringList{QStringLiteral("Device is not connected")});
}

TEST(DeviceList, PickingOutsideTheListOrTheNotConnectedEntry)
{
    DeviceList list;
    list.updateDeviceList(DeviceTable{}, 0);
    // Picking the not-connected entry selects nothing.
    list.selectDeviceByIndex(0);
    EXPECT_EQ(list.selectedDevice(), SelectedDevice{});

    update(list, {kA, kB});
    // Indices below 0 or past the end are ignored: the selection and the list index stay on the
    // first instrument.
    list.selectDeviceByIndex(-1);
    EXPECT_EQ(list.selectedDevice(), selectionOf(kA));
    list.selectDeviceByIndex(100000);
    EXPECT_EQ(list.selectedDevice(), selectionOf(kA));
    EXPECT_EQ(list.listIndex(), 0);
}

TEST(DeviceList, LogTextsNameTheInstrument)
{
    struct Case {
        Text text;
        std::uint16_t serial;
        std::uint8_t model;
        Language language;
        const char* expected;
    };
    // Model 7 is shown as 2.2 just as model 1 is; serial 10 of a model 0 instrument reads 0010 and
    // serial 2048 reads A000; the name is wrapped in doubled single quotes.
    const Case cases[] = {
        {Text::LogDeviceConnected, 123, 1, Language::English, "Device connected ''ULTRIK-2.2 №123''"},
        {Text::LogDeviceConnected, 123, 7, Language::Russian, "Подключен прибор ''УЛЬТРИК-2.2 №123''"},
        {Text::LogDeviceDisconnected, 10, 0, Language::Russian, "Отключен прибор ''УЛЬТРИК-2.1 №0010''"},
        {Text::LogDeviceSelected, 2048, 0, Language::English, "Device selected ''ULTRIK-2.1 №A000''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deviceMessageText(c.text, InstrumentId{c.model, c.serial}, c.language),
                  QString::fromUtf8(c.expected));
}

TEST(DeviceSelection, ChoosingAnotherInstrumentLogsAndMovesTheProjectsFolder)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // The documents folder ends in a slash, and device folders are appended to it directly.
    const QString documents = temp.path() + QStringLiteral("/Documents/Velimetrika/ULTRIK2/");
    DeviceList list;
    list.updateDeviceList(DeviceTable{}, 0);
    update(list, {kA, {"/dev/pts/7", 10, 1}});
    // Projects folder first, then the previous one.
    ProjectFolders folders{documents, QString()};

    // The entry already selected: nothing changes.
    EXPECT_FALSE(chooseDevice(list, 0, folders, documents));
    EXPECT_EQ(folders.projectsFolder, documents);
    EXPECT_TRUE(folders.previousProjectsFolder.isEmpty());

    // A new choice returns the selection log line, moves the projects folder under Devices by the
    // chosen instrument's serial, keeps the old one as previous and creates the new folder on
    // disk.
    const auto line = chooseDevice(list, 1, folders, documents);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, (DeviceLogLine{Text::LogDeviceSelected, InstrumentId{1, 10}}));
    EXPECT_EQ(folders.projectsFolder, documents + QStringLiteral("Devices/0010/Projects/"));
    EXPECT_EQ(folders.previousProjectsFolder, documents);
    EXPECT_TRUE(QDir(folders.projectsFolder).exists());

    // The same choice twice changes nothing; going back to index 0 moves again, with the 0010
    // folder now the previous one.
    EXPECT_FALSE(chooseDevice(list, 1, folders, documents));
    ASSERT_TRUE(chooseDevice(list, 0, folders, documents));
    EXPECT_EQ(folders.projectsFolder, documents + QStringLiteral("Devices/005/Projects/"));
    EXPECT_EQ(folders.previousProjectsFolder, documents + QStringLiteral("Devices/0010/Projects/"));
}

TEST(DeviceSelection, NotConnectedEntryAndUncreatableFolder)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    DeviceList list;
    list.updateDeviceList(DeviceTable{}, 0);
    // Arbitrary starting folders, to see which of them survive each call.
    ProjectFolders folders{QStringLiteral("x/"), QStringLiteral("y/")};
    // The not-connected entry is no choice: nothing returned, folders unchanged.
    EXPECT_FALSE(chooseDevice(list, 0, folders, temp.path()));
    EXPECT_EQ(folders.projectsFolder, QStringLiteral("x/"));

    // A file where the documents folder should be: the projects folder falls back to home.
    QFile blocker(temp.path() + QStringLiteral("/blocker"));
    // A regular file where the documents folder should be, so no device folder can be created
    // under it.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    update(list, {kA, kB});
    // The choice still succeeds and is logged; only the folder falls back, and the previous folder
    // takes the old projects folder, not the old previous one.
    ASSERT_TRUE(chooseDevice(list, 1, folders, blocker.fileName() + QStringLiteral("/")));
    EXPECT_EQ(folders.projectsFolder, fallbackFolder());
    EXPECT_EQ(folders.previousProjectsFolder, QStringLiteral("x/"));
}

TEST(Folders, DocumentsAndDeviceFolders)
{
    // The profile folder is used when given, otherwise the home folder, each followed by the same
    // Documents subpath.
    EXPECT_EQ(documentsFolderFor(QStringLiteral("/profiles/ivan/"), QStringLiteral("/home/ivan")),
              QStringLiteral("/profiles/ivan/Documents/Velimetrika/ULTRIK2/"));
    EXPECT_EQ(documentsFolderFor(QString(), QStringLiteral("/home/ivan")),
              QStringLiteral("/home/ivan/Documents/Velimetrika/ULTRIK2/"));

    // USERPROFILE is saved and put back afterwards, or left unset when it was unset before, so
    // later tests see the environment as it was.
    const QByteArray saved = qgetenv("USERPROFILE");
    const bool had = qEnvironmentVariableIsSet("USERPROFILE");
    qputenv("USERPROFILE", "/profiles/u");
    EXPECT_EQ(documentsFolder(), QStringLiteral("/profiles/u/Documents/Velimetrika/ULTRIK2/"));
    qunsetenv("USERPROFILE");
    // Without USERPROFILE the documents folder follows QDir::homePath().
    EXPECT_EQ(documentsFolder(), QDir::homePath() + QStringLiteral("/Documents/Velimetrika/ULTRIK2/"));
    if (had)
        qputenv("USERPROFILE", saved);

    const QString d = QStringLiteral("/d/");
    // The serial text forms the folder name: 100 gives 0100, 2055 gives A007, 5 gives 005; each
    // kind of folder has its own last component.
    EXPECT_EQ(deviceFolderPath(d, 100, DeviceFolder::Projects), QStringLiteral("/d/Devices/0100/Projects/"));
    EXPECT_EQ(deviceFolderPath(d, 2055, DeviceFolder::Screenshots), QStringLiteral("/d/Devices/A007/Screenshots/"));
    EXPECT_EQ(deviceFolderPath(d, 5, DeviceFolder::MaterialParameters),
              QStringLiteral("/d/Devices/005/Material_Parameters/"));
}

TEST(Discovery, CandidatesAreTheInstrumentsUsbPortsInOrderThenTheNamedOnes)
{
    // Only the two ACM ports carry the vendor and product pair discovery looks for; ttyUSB0
    // differs in product, ttyUSB1 in vendor, and ttyS0 is not USB.
    const QList<PortDescription> ports{
        {QStringLiteral("ttyACM1"), true, 0x0483, 0x5740}, {QStringLiteral("ttyS0"), false, 0, 0},
        {QStringLiteral("ttyACM0"), true, 0x0483, 0x5740}, {QStringLiteral("ttyUSB0"), true, 0x0483, 0x5741},
        {QStringLiteral("ttyUSB1"), true, 0x0403, 0x5740},
    };
    const QString sep = extraPortsSeparator();
    // Matching USB ports come sorted by name, ttyACM0 before ttyACM1, whatever their order in the
    // input.
    EXPECT_EQ(instrumentPortNames(ports, QString()),
              (QStringList{QStringLiteral("ttyACM0"), QStringLiteral("ttyACM1")}));
    // Named ports follow in the order given, not sorted; the empty entry between two separators is
    // skipped, and /dev/ttyACM1 is left out because it names a port already found.
    EXPECT_EQ(instrumentPortNames(ports, QStringLiteral("/dev/pts/4") + sep + sep + QStringLiteral("/dev/pts/2") + sep
                                             + QStringLiteral("/dev/ttyACM1")),
              (QStringList{QStringLiteral("ttyACM0"), QStringLiteral("ttyACM1"), QStringLiteral("/dev/pts/4"),
                           QStringLiteral("/dev/pts/2")}));

    // 300 named ports are cut to the first 256, p0 to p255.
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many.append(QStringLiteral("/dev/p%1").arg(i));
    const QStringList capped = instrumentPortNames({}, many.join(sep));
    ASSERT_EQ(capped.size(), 256);
    EXPECT_EQ(capped.back(), QStringLiteral("/dev/p255"));
}

TEST(Discovery, RepeatedEnumerationFollowsTheNamedPorts)
{
    // The variable is saved and restored at the end, since the enumerator reads it anew on every
    // call.
    const QByteArray saved = qgetenv(kExtraPortsVariable);
    InstrumentPortEnumerator enumerator;
    qputenv(kExtraPortsVariable, "/dev/ultrik2-a");
    const QStringList first = enumerator.enumerateInstrumentPorts();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.back(), QStringLiteral("/dev/ultrik2-a"));
    // The free function gives the same list as the enumerator object.
    EXPECT_EQ(first, enumerateInstrumentPorts());
    qputenv(kExtraPortsVariable, "/dev/ultrik2-b");
    const QStringList second = enumerator.enumerateInstrumentPorts();
    EXPECT_EQ(second.back(), QStringLiteral("/dev/ultrik2-b"));
    // Replacing the one named port leaves the length unchanged: named ports do not pile up across
    // calls.
    EXPECT_EQ(second.size(), first.size());
    qputenv(kExtraPortsVariable, saved);
}

// Every named port that cannot be an instrument's is reported once with its cause, however many
// passes follow; a relative name is a path from the current folder, not a name under /dev.
TEST(Discovery, EachUnusableNamedPortIsReportedOnceWithItsCause)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QFile regular(temp.filePath(QStringLiteral("file")));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    ASSERT_TRUE(QDir(temp.path()).mkdir(QStringLiteral("folder")));
    // A terminal of our own behind a link in the folder.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(::ptsname(master)), temp.filePath(QStringLiteral("terminal"))));

    struct Case {
        QString entry;
        QString name; // as the candidates and the report give it
        PortProblem problem;
    };
    // Relative entries are resolved against the current folder, which is the temporary folder
    // during enumeration, so each expected name is the full path; the link to a terminal is
    // usable, and /dev/zero exists but is not a terminal.
    const std::vector<Case> cases = {
        {QStringLiteral("missing"), temp.filePath(QStringLiteral("missing")), PortProblem::NotFound},
        {QStringLiteral("file"), temp.filePath(QStringLiteral("file")), PortProblem::NotDevice},
        {temp.filePath(QStringLiteral("folder")), temp.filePath(QStringLiteral("folder")), PortProblem::Folder},
        {QStringLiteral("/dev/zero"), QStringLiteral("/dev/zero"), PortProblem::NotTerminal},
        {QStringLiteral("terminal"), temp.filePath(QStringLiteral("terminal")), PortProblem::None},
    };
    QStringList entries;
    for (const Case& c : cases)
        entries.append(c.entry);

    const QByteArray savedPorts = qgetenv(kExtraPortsVariable);
    const QString savedFolder = QDir::currentPath();
    // The current folder is changed only for the enumeration and put back right after it, before
    // any check can end the test early.
    ASSERT_TRUE(QDir::setCurrent(temp.path()));
    qputenv(kExtraPortsVariable, entries.join(extraPortsSeparator()).toLocal8Bit());
    std::vector<std::pair<QString, PortProblem>> reports;
    // Each report is collected with its port name and cause.
    InstrumentPortEnumerator enumerator(
        [&](const QString& name, PortProblem problem) { reports.emplace_back(name, problem); });
    QStringList candidates;
    // Three passes, so a report repeated on every pass would show as a count of three.
    for (int pass = 0; pass < 3; ++pass)
        candidates = enumerator.enumerateInstrumentPorts();
    QDir::setCurrent(savedFolder);
    qputenv(kExtraPortsVariable, savedPorts);
    ::close(master);

    for (const Case& c : cases) {
        const auto n = std::count_if(reports.begin(), reports.end(), [&](const auto& r) { return r.first == c.name; });
        // Each unusable port is reported exactly once; the usable terminal is never reported.
        EXPECT_EQ(n, c.problem == PortProblem::None ? 0 : 1) << c.name.toStdString();
        const auto first =
            std::find_if(reports.begin(), reports.end(), [&](const auto& r) { return r.first == c.name; });
        if (first != reports.end()) {
            EXPECT_EQ(first->second, c.problem) << c.name.toStdString();
        }
        // Every named entry stays a candidate, unusable ones included: a report does not remove
        // the port from the candidates.
        EXPECT_TRUE(candidates.contains(c.name)) << c.name.toStdString();
    }
    // The report quotes the port in doubled single quotes and ends with its cause.
    EXPECT_EQ(portProblemText(QStringLiteral("/dev/zero"), PortProblem::NotTerminal, Language::English),
              QStringLiteral("Unusable port in ULTRIK2_PORTS ''/dev/zero'': not a terminal"));
}

TEST(ClockOutcome, AnswerOfTheClockSetting)
{
    // clockOutcome(true) marks the clock as set and picks the synchronized texts, false picks the
    // error texts; each outcome carries a log text and a message text, looked up per language.
    const ClockOutcome set = clockOutcome(true);
    EXPECT_TRUE(set.set);
    EXPECT_EQ(textFor(set.logText, Language::Russian), QStringLiteral("Выполнена синхронизация времени прибора"));
    EXPECT_EQ(textFor(set.messageText, Language::English), QStringLiteral("Instrument time synchronized"));
    const ClockOutcome failed = clockOutcome(false);
    EXPECT_FALSE(failed.set);
    EXPECT_EQ(textFor(failed.logText, Language::Russian), QStringLiteral("Ошибка синхронизации времени прибора"));
    EXPECT_EQ(textFor(failed.messageText, Language::English), QStringLiteral("Instrument time synchronization error"));
}
