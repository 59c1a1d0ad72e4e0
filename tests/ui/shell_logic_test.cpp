// The shell's logic without windows: log lines, links of the about box, saving the settings,
// the themes' palettes.

#include "ui/ThemeCatalog.h"
#include "ui/Themes.h"
#include "ui/WindowPrompts.h"

#include "ScriptedPrompts.h"
#include "UiTestSupport.h"
#include "core/app/AboutContacts.h"
#include "core/app/MessageLog.h"
#include "core/app/Prompts.h"
#include "core/app/SettingsCommand.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <cmath>
#include <deque>

namespace ultrik2 {
namespace {

// Builds a local date-time from its parts, milliseconds last, so the cases below read as plain
// numbers.
QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

TEST(MessageLogTest, TimeStampFollowsLanguageAndSeparators)
{
    // One stamp expectation: the language picks the field order, the two characters separate the
    // date and time fields, and expected is the exact UTF-8 text.
    struct Case {
        Language language;
        QChar date;
        QChar time;
        QDateTime moment;
        const char* expected;
    };
    // Russian puts the day first and English the month; the year keeps two digits, so 2100 prints
    // as 00; hours, minutes and seconds pad to two digits and milliseconds to three after a comma,
    // so 7 ms becomes 007; two spaces part the date from the time.
    const Case cases[] = {
        {Language::Russian, u'.', u':', at(2023, 4, 20, 15, 30, 5, 123), "20.04.23  15:30:05,123"},
        {Language::English, u'.', u':', at(2023, 4, 20, 15, 30, 5, 123), "04.20.23  15:30:05,123"},
        {Language::English, u'/', u':', at(2009, 12, 3, 7, 4, 9, 7), "12/03/09  07:04:09,007"},
        {Language::Russian, u'-', u'.', at(2100, 1, 31, 0, 0, 0, 999), "31-01-00  00.00.00,999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageLog::timeStamp(c.moment, c.language, c.date, c.time), QString::fromUtf8(c.expected));
}

TEST(MessageLogTest, LinesKeepOrderAndLanguageChangesOnlyLaterLines)
{
    MessageLog log;
    log.setSeparators(u'.', u':');
    // A fixed clock makes every stamp the same, so only the language decides whether the day or
    // the month comes first.
    log.setClock([] { return at(2023, 4, 20, 15, 30, 5, 123); });
    QStringList shown;
    // Collects each emitted text; the second argument is ignored here.
    QObject::connect(&log, &MessageLog::messageLogged, [&](const QString& text, const QString&) { shown << text; });

    // Logged before the switch, so these two lines must keep their day-first stamps after the
    // language changes.
    log.logMessage(QStringLiteral("Создан новый проект"));
    log.logMessage(QStringLiteral("второе"));
    log.setLanguage(Language::English);
    // Model byte 1 with number 123 must print as the second model with its number as given, quoted
    // in doubled apostrophes.
    log.logDeviceMessage(Text::LogDeviceConnected, InstrumentId{1, 123});

    // The history holds stamped lines oldest first; the switch to English rewrote none of the
    // earlier lines.
    EXPECT_EQ(log.history(), (QStringList{
                                 QStringLiteral("20.04.23  15:30:05,123: Создан новый проект"),
                                 QStringLiteral("20.04.23  15:30:05,123: второе"),
                                 QStringLiteral("04.20.23  15:30:05,123: Device connected ''ULTRIK-2.2 №123''"),
                             }));
    // latest() gives the last message without its stamp.
    EXPECT_EQ(log.latest(), QStringLiteral("Device connected ''ULTRIK-2.2 №123''"));
    // One signal for each logged line, the device message included.
    EXPECT_EQ(shown.size(), 3);
}

TEST(MessageLogTest, DeviceMessageNamesTheFirstModelForModelByteZero)
{
    MessageLog log;
    // With no language set the log writes Russian; model byte 0 names the first model, and the
    // number 10 shows padded to four digits as 0010.
    log.logDeviceMessage(Text::LogDeviceDisconnected, InstrumentId{0, 10});
    EXPECT_EQ(log.latest(), QStringLiteral("Отключен прибор ''УЛЬТРИК-2.1 №0010''"));
}

TEST(AboutLinksTest, SiteAndMailAddressesBecomeLinks)
{
    // A bare host gains the https scheme and a trailing slash.
    EXPECT_EQ(siteUrl(QStringLiteral("www.velimetrika.example")).toString(),
              QStringLiteral("https://www.velimetrika.example/"));
    // An address that already has a scheme is kept as given.
    EXPECT_EQ(siteUrl(QStringLiteral("http://a.example/x")).toString(), QStringLiteral("http://a.example/x"));

    // The subject travels as a Subject query item, and its Cyrillic text must survive in
    // toString().
    const QUrl mail = mailUrl(QStringLiteral("support@velimetrika.example"), QStringLiteral("Ультрик-2.Ruririz"));
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), QStringLiteral("support@velimetrika.example"));
    EXPECT_EQ(mail.toString(), QStringLiteral("mailto:support@velimetrika.example?Subject=Ультрик-2.Ruririz"));
    // A subject with query delimiters stays one value.
    const QUrl odd = mailUrl(QStringLiteral("a@b.example"), QStringLiteral("x&y=z"));
    // Decoding the query gives back the whole subject, so the ampersand and equals sign were
    // encoded rather than splitting it into several items.
    EXPECT_EQ(QUrlQuery(odd).queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded), QStringLiteral("x&y=z"));
}

TEST(AboutLinksTest, SiteDiffersByLanguageMailsDoNot)
{
    // The site address depends on the language, while the three mail addresses take none.
    EXPECT_NE(aboutSiteAddress(Language::Russian), aboutSiteAddress(Language::English));
    // All five texts must end in the reserved .example domain; a failing text is printed.
    for (const QString& text : {aboutSiteAddress(Language::Russian), aboutSiteAddress(Language::English),
                                aboutGeneralMail(), aboutSupportMail(), aboutServiceMail()})
        EXPECT_TRUE(text.endsWith(QLatin1String(".example"))) << text.toStdString();
}

TEST(WindowPromptsTest, TableFilterBecomesDialogFilter)
{
    // A table filter is "description|pattern"; the dialog form keeps only the description, which
    // already lists the pattern in brackets.
    EXPECT_EQ(WindowPrompts::dialogFilter(textFor(Text::ProjectFileFilter, Language::Russian)),
              QStringLiteral("Файл проекта (*.ultrik2)"));
    EXPECT_EQ(WindowPrompts::dialogFilter(QStringLiteral("bmp-files (*.bmp)|*.bmp")),
              QStringLiteral("bmp-files (*.bmp)"));
    // Several pairs give one dialog filter each, in order.
    EXPECT_EQ(WindowPrompts::dialogFilter(textFor(Text::ExportXlsxFilter, Language::English)),
              QStringLiteral("Excel (*.xlsx);;CSV, one table (*.csv)"));
}

// Fixture for saveSettings: the scripted prompts answer the save question, a temporary folder
// takes the file, and the log records the outcome.
class SettingsSaveTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    test::ScriptedPrompts prompts;
    MessageLog log;
    // The live settings differ from the defaults in several fields, among them a negative window
    // position and a field of tabs[5], so both a round trip through the file and the copy into
    // work show up.
    AppSettings live = [] {
        AppSettings s = defaultSettings();
        s.language = 1;
        s.theme = 5;
        s.windowLeft = -20;
        s.windowMaximized = 1;
        s.tabs[5].seriesGridHeight = 99;
        return s;
    }();
    // work starts as the defaults; each test checks whether saving replaced it with live.
    AppSettings work = defaultSettings();
    QString path() const { return dir.filePath(QStringLiteral("Ultrik2.ini")); }
};

TEST_F(SettingsSaveTest, NoLeavesTheFileAndLogsNothing)
{
    // The single scripted answer is No.
    prompts.answers = {false};
    // Declining gives cancelled: exactly one question was asked, no file exists, nothing was
    // logged and work is untouched.
    EXPECT_EQ(saveSettings(prompts, log, path(), live, work, QDateTime::currentDateTime()), SaveOutcome::cancelled());
    EXPECT_EQ(prompts.asked, std::vector<Text>{Text::QuestionSaveSettings});
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(log.history().isEmpty());
    EXPECT_EQ(work, defaultSettings());
}

TEST_F(SettingsSaveTest, YesWritesTheImageTakesItAsWorkStateAndLogs)
{
    prompts.answers = {true};
    // Yes writes the file and copies live into work, and the file read back equals live; the
    // success line is in Russian, the log's default.
    EXPECT_EQ(saveSettings(prompts, log, path(), live, work, QDateTime::currentDateTime()), SaveOutcome::done());
    EXPECT_EQ(work, live);
    EXPECT_EQ(readSettingsFile(path()), std::optional<AppSettings>(live));
    EXPECT_EQ(log.latest(), QStringLiteral("Текущие настройки успешно сохранены"));
}

TEST_F(SettingsSaveTest, UnwritableFolderLogsTheErrorAndKeepsTheWorkState)
{
    prompts.answers = {true};
    log.setLanguage(Language::English);
    // Three folder levels below the temporary one do not exist, so the save fails with
    // FolderNotFound.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/Ultrik2.ini"));
    EXPECT_EQ(saveSettings(prompts, log, missing, live, work, QDateTime::currentDateTime()),
              SaveOutcome::failed(FileCause::FolderNotFound));
    // The error line names only the file, not its full path, and uses the log's English.
    EXPECT_EQ(log.latest(), QStringLiteral("Error saving settings ''Ultrik2.ini'': folder not found"));
    // A failed save leaves work as it was.
    EXPECT_EQ(work, defaultSettings());
}

// WCAG contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b)
{
    // Relative luminance: each channel in 0..1 is linearised (divided by 12.92 up to 0.03928,
    // otherwise through the 2.4 power curve), then weighted 0.2126, 0.7152 and 0.0722.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // Adding 0.05 keeps the ratio finite for black: white on black gives 1.05 / 0.05 = 21, and
    // equal colours give 1.
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    // The larger over the smaller, so the order of the arguments does not matter.
    return la > lb ? la / lb : lb / la;
}

TEST(ThemesTest, EveryThemeKeepsTextSelectionAndDisabledItemsReadable)
{
    // The trace carries the skin name, so a failure names its theme.
    for (int i = 0; i < kThemeCount; ++i) {
        SCOPED_TRACE(kThemes[std::size_t(i)].skinName.data());
        const QPalette p = themePalette(i);
        // 7.0 is the WCAG AAA level for normal text; selected text and links below need only 4.5,
        // the AA level.
        EXPECT_GE(contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)), 7.0);
        EXPECT_GE(contrast(p.color(QPalette::Text), p.color(QPalette::Base)), 7.0);
        EXPECT_GE(contrast(p.color(QPalette::ButtonText), p.color(QPalette::Button)), 7.0);
        EXPECT_GE(contrast(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)), 4.5);
        EXPECT_GE(contrast(p.color(QPalette::Link), p.color(QPalette::Window)), 4.5);
        EXPECT_GE(contrast(p.color(QPalette::ToolTipText), p.color(QPalette::ToolTipBase)), 7.0);
        // Disabled entries stay legible, yet look different from enabled ones.
        const QColor disabled = p.color(QPalette::Disabled, QPalette::WindowText);
        // Disabled text needs at least 3.0 against its background and must differ from the enabled
        // colour.
        EXPECT_GE(contrast(disabled, p.color(QPalette::Window)), 3.0);
        EXPECT_GE(contrast(p.color(QPalette::Disabled, QPalette::ButtonText), p.color(QPalette::Button)), 3.0);
        EXPECT_NE(disabled, p.color(QPalette::WindowText));
    }
}

TEST(ThemesTest, TheEightThemesLookDistinct)
{
    for (int i = 0; i < kThemeCount; ++i) {
        for (int j = i + 1; j < kThemeCount; ++j) {
            // Both palettes are rebuilt for each pair with i below j, so each pair is compared
            // once.
            const QPalette a = themePalette(i);
            const QPalette b = themePalette(j);
            // Far enough apart in window or selection colour to tell apart at a glance.
            auto distance = [](const QColor& x, const QColor& y) {
                // The sum of the channel differences, each on 0..255; two window colours 20 apart
                // in each channel give exactly 60, just enough.
                return std::abs(x.red() - y.red()) + std::abs(x.green() - y.green()) + std::abs(x.blue() - y.blue());
            };
            // Either the window colour or the highlight colour may carry the difference; the
            // pair's indices are printed on failure.
            EXPECT_GE(std::max(distance(a.color(QPalette::Window), b.color(QPalette::Window)),
                               distance(a.color(QPalette::Highlight), b.color(QPalette::Highlight))),
                      60)
                << i << " vs " << j;
        }
    }
}

TEST(ThemesTest, IndexOutsideTheEightCountsAsTheFirst)
{
    // Indices below 0 or above 7 fall back to 0.
    for (int index : {-1, 8, 9, 255})
        EXPECT_EQ(validThemeIndex(index), 0);
    // themePalette checks its index too, so index 9 paints like theme 0.
    EXPECT_EQ(themePalette(9).color(QPalette::Window), themePalette(0).color(QPalette::Window));
    // An index inside the range is returned unchanged.
    EXPECT_EQ(validThemeIndex(7), 7);
}

} // namespace
} // namespace ultrik2
