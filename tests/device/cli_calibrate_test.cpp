// ultrik2-cli calibrate: the figures of a CSV table of pairs, the calibration file it saves, the
// dependency applied to a project file, bad input refused with its line and cause, and the
// dependency written into an emulated instrument as one material.
#include "core/project/ProjectFile.h"
#include "core/materials/MaterialDefaults.h"
#include "core/materials/MaterialFile.h"

#include "CliRunner.h"
#include "EmulatorProcess.h"
#include "QtPrinters.h"
#include "StoreFixture.h"
#include "core/calibration/CalibrationFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

using namespace ultrik2;
using namespace ultrik2::test;

namespace {

// Fifteen sections on the heavy-concrete line with pair 8 (line 9, after the header) 8 MPa high.
// Expected figures: an exact rational least-squares fit (Python fractions) of the other 14 pairs.
const char kPairsCsv[] = "Участок;V, м/с;R, МПа\n"
                         "K-1;3500;29,1\nK-2;3590;29,8\nK-3;3680;32,1\nK-4;3770;32,5\nK-5;3860;34,7\n"
                         "K-6;3950;35,8\nK-7;4040;37,6\nK-8;4130;46,8\nK-9;4220;39,8\nK-10;4310;41,8\n"
                         "K-11;4400;42,9\nK-12;4490;45,0\nK-13;4580;45,7\nK-14;4670;47,6\nK-15;4760;48,5\n";

// Fixture that gives each test a fresh temporary directory for its pair files, calibration files
// and outputs. SetUp stops the test if the directory could not be created.
class CliCalibrate : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Writes the bytes to a file in the temporary directory and returns its full path. A failed
    // open is reported as a failed expectation but does not stop the test.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // Parses the tool's standard output as JSON. A parse error fails the expectation, prints the
    // output and yields an empty object.
    static QJsonObject json(const CliRun& r)
    {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
        return doc.object();
    }
    // Returns the file's contents, or empty bytes when the file cannot be opened, so a contains()
    // check on a missing file is false.
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(CliCalibrate, PrintsTheFiguresAsJsonAndSavesTheCalibration)
{
    const QString pairs = write(QStringLiteral("pairs.csv"), kPairsCsv);
    const QString saved = dir.filePath(QStringLiteral("beton.ultrik2cal"));
    // The -o path has no extension, and the calibration is saved with .ultrik2cal appended, which
    // is the path that `saved` names.
    const CliRun r = cli({"calibrate", pairs, "--json", "-o", dir.filePath(QStringLiteral("beton"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = json(r);
    QStringList keys = o.keys();
    // Every figure key must appear in the JSON object, whatever its value.
    for (const char* key : {"degree", "coefficients", "pairs", "retained", "rejected", "st", "r", "meanStrength",
                            "stRatio", "speedMin", "speedMax", "checks"})
        EXPECT_TRUE(keys.contains(QLatin1String(key))) << key;
    EXPECT_EQ(o[QLatin1String("degree")].toInt(), 1);
    EXPECT_EQ(o[QLatin1String("pairs")].toInt(), 15);
    EXPECT_EQ(o[QLatin1String("retained")].toInt(), 14);
    // Only pair 8 is rejected. It is K-8 at 4130 m/s with 46.8, which leaves 14 pairs for the fit.
    EXPECT_EQ(o[QLatin1String("rejected")].toArray(), QJsonArray{8});
    const QJsonArray a = o[QLatin1String("coefficients")].toArray();
    // The array has four entries even for degree 1: the linear fit fills A0 and A1 and leaves A2
    // and A3 at zero.
    ASSERT_EQ(a.size(), 4);
    // The fitted line is R = A0 + A1·V. At 3500 m/s it gives about 28.8 and at 4760 m/s about
    // 48.8, the strength range printed in the text form.
    EXPECT_NEAR(a[0].toDouble(), -26.678650793650792, 1e-9);
    EXPECT_NEAR(a[1].toDouble(), 0.015849206349206349, 1e-14);
    EXPECT_EQ(a[2].toDouble(), 0.0);
    EXPECT_EQ(a[3].toDouble(), 0.0);
    EXPECT_NEAR(o[QLatin1String("st")].toDouble(), 0.36377648815355473, 1e-9);
    EXPECT_NEAR(o[QLatin1String("r")].toDouble(), 0.99860922885818626, 1e-12);
    // meanStrength is the mean of the 14 retained strengths: 589.7 minus 46.8 is 542.9, and 542.9
    // / 14 ≈ 38.7786. stRatio equals st / meanStrength, 0.36378 / 38.7786 ≈ 0.00938, which the
    // protocol shows as 0.9 %.
    EXPECT_NEAR(o[QLatin1String("meanStrength")].toDouble(), 38.778571428571432, 1e-12);
    EXPECT_NEAR(o[QLatin1String("stRatio")].toDouble(), 0.0093808635736779625, 1e-12);
    // These are the lowest and highest speeds of the pairs, 3500 and 4760, and apply uses them to
    // judge outOfRange.
    EXPECT_EQ(o[QLatin1String("speedMin")].toDouble(), 3500.0);
    EXPECT_EQ(o[QLatin1String("speedMax")].toDouble(), 4760.0);
    const QJsonObject checks = o[QLatin1String("checks")].toObject();
    for (const char* check : {"pairs", "correlation", "spread", "increasing"})
        EXPECT_EQ(checks[QLatin1String(check)], QJsonValue(true)) << check;
    // The saved-file message goes to standard error, so standard output holds only the JSON.
    EXPECT_EQ(r.err, QStringLiteral("Калибровка сохранена в файле ''beton.ultrik2cal''\n"));

    // The file holds the pairs as read; fitted again as a quadratic, it tells its own figures.
    const CalibrationLoadResult file = loadCalibrationFile(saved);
    ASSERT_TRUE(file.ok());
    ASSERT_EQ(file.document->pairs.size(), 15u);
    EXPECT_EQ(file.document->pairs[7].label, QStringLiteral("K-8"));
    EXPECT_EQ(file.document->pairs[7].strength, 46.8);
    // The saved calibration file is accepted as input in place of a CSV, and with --degree 2 the
    // A2 coefficient becomes nonzero.
    const CliRun quadratic = cli({"calibrate", saved, "--degree", "2", "--json"});
    ASSERT_EQ(quadratic.code, 0) << quadratic.err.toStdString();
    EXPECT_EQ(json(quadratic)[QLatin1String("degree")].toInt(), 2);
    EXPECT_NE(json(quadratic)[QLatin1String("coefficients")].toArray()[2].toDouble(), 0.0);
}

TEST_F(CliCalibrate, PrintsTheFiguresAsText)
{
    // --lang en switches the messages to English. The rejection names the CSV line, 9, which is
    // one more than the pair number because of the header line.
    const CliRun r = cli({"--lang", "en", "calibrate", write(QStringLiteral("pairs.csv"), kPairsCsv)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString text = r.text();
    EXPECT_TRUE(text.contains(QStringLiteral("Rejected: 8 (line 9): 3.44 S_T\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Speed range, m/s: 3500..4760 (R 28.8..48.8)\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("At least 12 pairs: met\n")));
    // Without -o, nothing is written to standard error.
    EXPECT_TRUE(r.err.isEmpty());
}

// The project: a strength series at 4005.5 m/s (shown as 4006) and a speed series beyond the range.
TEST_F(CliCalibrate, AppliesTheCalibrationToAProjectFile)
{
    // Three records go in, and apply reports two series from them: a strength series and a speed
    // series.
    const Records records = makeRecords({
        {1, 1, 2, 0, 0, 0, 36.0f, 50.0f, 4000.0f},
        {1, 2, 2, 0, 0, 0, 37.0f, 50.0f, 4011.0f},
        {2, 1, 1, 0, 4, 0, 4900.0f, 50.0f, 4900.0f},
    });
    // Each record becomes a measurement cell with state 1 in the project image, and the image is
    // saved as p.ultrik2.
    ProjectImage image;
    for (const auto& record : records.owned) {
        MeasurementCell& cell = image.cells.emplace_back();
        cell.state = 1;
        cell.record = *record;
    }
    const QString project = dir.filePath(QStringLiteral("p.ultrik2"));
    ASSERT_EQ(saveProjectImage(project, image, QDateTime(QDate(2023, 4, 20), QTime(15, 30))), SaveOutcome::done());
    const QString calibration = dir.filePath(QStringLiteral("c.ultrik2cal"));
    ASSERT_EQ(cli({"calibrate", write(QStringLiteral("pairs.csv"), kPairsCsv), "-o", calibration}).code, 0);

    // apply reads the calibration file and the project file and reports one JSON entry per series.
    const CliRun r = cli({"calibrate", "apply", calibration, project, "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray series = json(r)[QLatin1String("series")].toArray();
    ASSERT_EQ(series.size(), 2);
    const QJsonObject first = series[0].toObject(), second = series[1].toObject();
    EXPECT_EQ(first[QLatin1String("tab")].toString(), QStringLiteral("strength"));
    // The speed is rounded to 4006 before the dependency is applied: −26.67865 + 0.0158492 · 4006
    // ≈ 36.81, which the text form prints as 36.8.
    EXPECT_EQ(first[QLatin1String("speed")].toDouble(), 4006.0);
    EXPECT_NEAR(first[QLatin1String("strength")].toDouble(), -26.678650793650792 + 0.015849206349206349 * 4006, 1e-9);
    EXPECT_EQ(first[QLatin1String("outOfRange")], QJsonValue(false));
    EXPECT_EQ(second[QLatin1String("tab")].toString(), QStringLiteral("speed"));
    // 4900 m/s is above the pairs' maximum of 4760, so outOfRange is true. The text form still
    // prints the result, −26.67865 + 0.0158492 · 4900 ≈ 51.0, and adds "out of range".
    EXPECT_EQ(second[QLatin1String("outOfRange")], QJsonValue(true));

    const CliRun text = cli({"--lang", "en", "calibrate", "apply", calibration, project});
    EXPECT_EQ(text.code, 0);
    // The text form prints one tab-separated line per series, which starts with the tab name, date
    // and time and ends with the speed and strength.
    EXPECT_EQ(text.text(), QStringLiteral("Strength\t05.03.23\t09:07:45\t0\t4006\t36.8\n"
                                          "Speed\t05.03.23\t09:07:45\t0\t4900\t51.0\tout of range\n"));
}

// --pdf writes the protocol: the lab's fields given as options, the pairs (the rejected one
// marked, with its deviation), the form, the coefficients, the figures and every check under one
// heading, read back from the PDF's text.
TEST_F(CliCalibrate, WritesTheProtocolPdfWithTheFigures)
{
    const QString pairs = write(QStringLiteral("pairs.csv"), kPairsCsv);
    const QString pdf = dir.filePath(QStringLiteral("protocol.pdf"));
    const CliRun r = cli({"--lang", "en", "calibrate", pairs, "--pdf", dir.filePath(QStringLiteral("protocol")),
                          "--organization", "Lab No. 7", "--object", "Bridge 4", "--structure", "Pier 2", "--concrete",
                          "B25", "--method", "Pull-out with shear", "--instrument", "ULTRIK-2.2 No. 17"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("protocol.pdf"))) << r.err.toStdString();
    QProcess p;
    // pdftotext must be installed. It prints the PDF's text to standard output, and simplified()
    // collapses the layout's spacing so that phrases can be found with single spaces.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << "pdftotext failed on " << pdf.toStdString();
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    for (const char* expected :
         {"Calibration protocol of the speed-strength dependency", "K-8", "K-15", "rejected (", "R = A0 + A1·V",
          "A0 = -2.6679E+01", "A1 = 1.5849E-02", "Correlation coefficient r: 0.9986", "S_T / R, %: 0.9",
          "3500..4760 (R 28.8..48.8)", "At least 12 pairs N = 14 met",
          "Correlation coefficient at least 0.7 r = 0.9986 met", "Organization: Lab No. 7", "Object: Bridge 4",
          "Structure: Pier 2", "Concrete class or mix: B25", "Destructive method: Pull-out with shear",
          "Instrument (model and number): ULTRIK-2.2 No. 17"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Checks")), 1) << text.toStdString();
    // The fourteen retained pairs read "retained", the rejected one does not.
    EXPECT_EQ(text.count(QStringLiteral(" retained")), 14) << text.toStdString();
}

TEST_F(CliCalibrate, BadInputNamesTheLineAndWritesNothing)
{
    const QString out = dir.filePath(QStringLiteral("out.ultrik2cal"));
    struct Case {
        const char* name;
        QByteArray csv;
        QStringList more;
        int code;
        const char* err;
    };
    const std::vector<Case> cases = {
        {"a bad number",
         "K-1;3800;30\nK-2;3900;32\nK-3;4000;3x\n",
         {},
         1,
         "Error reading the file of pairs ''%1'': line 3: not a number: 3x\n"},
        {"too few pairs",
         "K-1;3800;30\nK-2;3900;32\nK-3;4000;35\n",
         {"--degree", "2"},
         1,
         "pairs.csv: Too few pairs for the chosen degree of the dependency\n"},
        {"no such degree", "K-1;3800;30\n", {"--degree", "4"}, 2, nullptr},
        {"a lab field without a protocol", kPairsCsv, {"--organization", "Lab No. 7"}, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pairs = write(QStringLiteral("pairs.csv"), c.csv);
        const CliRun r = cli(QStringList{"--lang", "en", "calibrate", pairs, "-o", out} + c.more);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.out.isEmpty());
        if (c.err) {
            const QString err = QString::fromUtf8(c.err);
            EXPECT_EQ(r.err, err.contains(QLatin1String("%1")) ? err.arg(pairs) : err);
        }
        // Whatever the cause of the refusal, the -o target must not exist afterwards.
        EXPECT_FALSE(QFile::exists(out));
    }
    // A missing input exits with 1, and the message ends with the file name and the cause.
    const CliRun missing = cli({"--lang", "en", "calibrate", dir.filePath(QStringLiteral("none.csv"))});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.endsWith(QStringLiteral("none.csv'': file not found\n"))) << missing.err.toStdString();

    // A calibration file whose version is higher than the reader knows is refused with exit code
    // 1.
    const QString foreign = write(QStringLiteral("x.ultrik2cal"), R"({"format": "ultrik2-calibration", "version": 9})");
    const CliRun newer = cli({"--lang", "en", "calibrate", "apply", foreign, dir.filePath(QStringLiteral("p"))});
    EXPECT_EQ(newer.code, 1);
    EXPECT_EQ(newer.err,
              QStringLiteral("Error reading calibration file ''%1'': file of a newer program version\n").arg(foreign));
}

TEST_F(CliCalibrate, WritesTheDependencyIntoTheInstrumentAsOneMaterialOrRefusesBeforeWriting)
{
    const QString record = dir.filePath(QStringLiteral("record.txt"));
    // The emulator writes what it receives to the --record file, and written() searches that file
    // for a materials-write entry.
    EmulatorProcess emulator({"--serial", "77", "--record", record});
    ASSERT_TRUE(emulator.started());
    const QStringList ports = {emulator.port()};
    const QString pairs = write(QStringLiteral("pairs.csv"), kPairsCsv);
    // Six sections: fewer than the twelve a dependency needs.
    const QString few = write(QStringLiteral("few.csv"), QByteArray(kPairsCsv).split('\n').mid(0, 7).join('\n'));
    const auto written = [&] { return QFile::exists(record) && readFile(record).contains("materials-write"); };

    struct Refusal {
        QStringList arguments;
        int code;
        const char* err;
    };
    // The refusals cover a number outside 26 to 30, a non-numeric number, a Russian name the
    // editor refuses (the message quotes the offending character), a missing English name, a
    // failed check without --force, and names given without --write-material, which is a usage
    // error with exit code 2.
    const Refusal refusals[] = {
        {{pairs, "--write-material", "25", "--name-ru", "Раствор", "--name-en", "Mortar"},
         1,
         "--write-material 25: The material number must be 26 to 30: the others are named by the instrument\n"},
        {{pairs, "--write-material", "x", "--name-ru", "Раствор", "--name-en", "Mortar"},
         1,
         "--write-material x: The material number must be 26 to 30: the others are named by the instrument\n"},
        {{pairs, "--write-material", "27", "--name-ru", "Mortar", "--name-en", "Mortar"},
         1,
         "--write-material 27: A name takes 1 to 22 characters that the materials editor accepts: Name (Russian) \"M\"\n"},
        {{pairs, "--write-material", "27", "--name-ru", "Раствор"},
         1,
         "--write-material 27: A name takes 1 to 22 characters that the materials editor accepts: Name (English)\n"},
        {{few, "--write-material", "27", "--name-ru", "Раствор", "--name-en", "Mortar"},
         1,
         "Checks: not met — At least 12 pairs (--force writes it all the same)\n"},
        {{pairs, "--name-ru", "Раствор"}, 2, nullptr},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CliRun r = cli(QStringList{"--lang", "en", "calibrate"} + c.arguments, ports);
        EXPECT_EQ(r.code, c.code);
        if (c.err) {
            EXPECT_EQ(r.err, QString::fromUtf8(c.err));
        }
        // No refusal may reach the instrument: the record must show no materials write afterwards.
        EXPECT_FALSE(written());
    }

    CliRun r = cli({"--lang", "en", "calibrate", pairs, "--json", "--write-material", "27", "--name-ru", "Раствор М100",
                    "--name-en", "Mortar M100"},
                   ports);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The success message states that the material was read back unchanged after writing, and it
    // goes to standard error while the JSON goes to standard output.
    EXPECT_EQ(r.err, QStringLiteral("The material was written to the instrument and read back unchanged\n"));
    const QJsonArray a = json(r)[QLatin1String("coefficients")].toArray();
    ASSERT_EQ(a.size(), 4);
    // The record's name list has five entries, and the second one now holds the new English name.
    // Number 27 is therefore the second of the writable numbers 26 to 30.
    EXPECT_TRUE(readFile(record).contains("names=Noname-1|Mortar M100|Noname-3|Noname-4|Noname-5"));
    // With --force a dependency that fails a check goes in too.
    r = cli({"--lang", "en", "calibrate", few, "--force", "--write-material", "28", "--name-ru", "Кладка", "--name-en",
             "Masonry"},
            ports);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    // Read back through the tool: materials 27 and 28 are new, every other one as it was.
    const QString back = dir.filePath(QStringLiteral("back.multrik2"));
    ASSERT_EQ(cli({"materials", "read", "-o", back}, ports).code, 0);
    const MaterialLoadResult loaded = readMaterialFile(back);
    ASSERT_TRUE(loaded.ok());
    // Every material other than indexes 26 and 27 (numbers 27 and 28) must still equal the default
    // table.
    MaterialTable defaults;
    loadMaterialDefaults(defaults);
    for (std::size_t m = 0; m < kMaterialCount; ++m)
        if (m != 26 && m != 27) {
            EXPECT_EQ(loaded.table.entries[m], defaults.entries[m]) << m + 1;
        }
    const MaterialEntry& mortar = loaded.table.entries[26];
    EXPECT_EQ(mortar.nameRu, QStringLiteral("Раствор М100"));
    EXPECT_EQ(mortar.nameEn, QStringLiteral("Mortar M100"));
    // The instrument keeps the coefficients as floats, so each JSON double is narrowed before the
    // comparison.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mortar.coefficients[std::size_t(i)], float(a[i].toDouble())) << i;
    EXPECT_EQ(loaded.table.entries[27].nameEn, QStringLiteral("Masonry"));
    // The dependency forced in from six pairs still has a nonzero A1.
    EXPECT_NE(loaded.table.entries[27].coefficients[1], 0.0f);
}
