// The materials transfer driven by scripted worker outcomes (read, write, and the update that
// reads, changes, writes, reads back and compares), and the calibration's write of one material:
// the material offered, the table with only that material changed, the refusals and the doubts.

#include "core/materials/MaterialBlock.h"
#include "core/materials/MaterialDefaults.h"
#include "core/protocol/Frame.h"
#include "core/protocol/Messages.h"

#include "CoreApplication.h"
#include "ScriptedInstruments.h"
#include "core/instrument/CalibrationWrite.h"
#include "core/instrument/MaterialsTransfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace ultrik2;

namespace {

using Status = MaterialsTransferOutcome::Status;
using Kind = MaterialsJob::Kind;

// A table filled by loadMaterialDefaults; the tests compare entries against a fresh copy of it to
// see what an operation changed.
MaterialTable defaults()
{
    MaterialTable t;
    loadMaterialDefaults(t);
    return t;
}

// Builds the answer a successful read job carries: the table's material block wrapped by
// encodeMaterialsReadAnswer, so the transfer decodes the same bytes an instrument would send.
std::vector<std::uint8_t> readAnswer(const MaterialTable& table)
{
    const QByteArray block = encodeMaterialBlock(table);
    return encodeMaterialsReadAnswer(0, 0,
                                     Bytes(reinterpret_cast<const std::uint8_t*>(block.constData()),
                                           std::size_t(block.size())));
}

// The table a write request carries, laid over `before` as the instrument stores it.
MaterialTable stored(const MaterialTable& before, const std::vector<std::uint8_t>& request)
{
    // A request that does not decode, or is not a write, fails the test here, and the table comes
    // back unchanged.
    const auto asked = decodeMaterialsRequest(Bytes(request));
    EXPECT_TRUE(asked && asked->write);
    MaterialTable after = before;
    if (asked) {
        EXPECT_TRUE(applyMaterialBlock(after, asked->block, kMaterialWriteBlock));
    }
    return after;
}

// An instrument behind scripted jobs: it answers each job the transfer hands over, keeping the
// table a write stores, unless told to fail that exchange.
class TransferFixture : public ::testing::Test {
protected:
    // Every outcome the transfer reports is kept in order, so a test can check that an operation
    // reported exactly once.
    TransferFixture()
    {
        QObject::connect(&transfer, &MaterialsTransfer::finished,
                         [this](const MaterialsTransferOutcome& o) { outcomes.push_back(o); });
    }
    // Answers the pending job; true when there was one.
    bool answerNext(bool ok = true)
    {
        // The transfer exposes at most one pending job; with none, the caller's answering loop
        // stops.
        const MaterialsJob* job = transfer.pendingJob();
        if (!job)
            return false;
        kinds.push_back(job->kind());
        // The instrument's table changes only for a successful write, and before the answer is
        // built, so a later read sees what was stored.
        if (job->kind() == Kind::Write && ok)
            instrument = stored(instrument, job->request());
        // Only a successful read carries a table; a failed exchange or a write answers with no
        // bytes.
        std::vector<std::uint8_t> answer = ok && job->kind() == Kind::Read ? readAnswer(instrument)
                                                                           : std::vector<std::uint8_t>{};
        // Emitting the job's finished signal stands in for the worker, and the transfer may hand
        // over its next job from inside this call.
        emit const_cast<MaterialsJob*>(job)->finished(job->kind(), ok, answer);
        return true;
    }
    void answerAll()
    {
        // Each answer may start the next exchange, so this drains a whole operation, every
        // exchange succeeding.
        while (answerNext()) {
        }
    }

    // The table the scripted instrument holds; writes replace it and reads report it.
    MaterialTable instrument = defaults();
    std::vector<Kind> kinds;
    std::vector<MaterialsTransferOutcome> outcomes;
    // Every exchange of an operation goes to the instrument it was started for.
    static constexpr InstrumentId kAimed{1, 321};
    // Declared before `transfer`, which takes it by reference and so must be built after it.
    test::ScriptedInstruments instruments{SelectedDevice{QStringLiteral("ttyA"), kAimed}};
    // An alias, not a copy: clearing it clears the record the scripted instruments keep.
    std::vector<bool>& held = instruments.holds; // every hold of discovery (true) and release (false)
    MaterialsTransfer transfer{instruments};
};

// Number 27 sits at index 26 of the table; the four values become the material's first four
// coefficients.
CalibratedMaterial mortar(int number = 27)
{
    return {number, QStringLiteral("Раствор М100"), QStringLiteral("Mortar M100"), {-31.25, 0.0171, -1.5e-7, 2.5e-11}};
}

TEST_F(TransferFixture, AnUpdateReadsChangesWritesAndReadsBackUnderOneHoldOfDiscovery)
{
    // The update reads the table, passes it to the lambda, writes the lambda's result and reads
    // back to compare.
    ASSERT_TRUE(
        transfer.update(kAimed, [](const MaterialTable& read) { return withCalibratedMaterial(read, mortar()); }));
    EXPECT_FALSE(transfer.read(kAimed)); // one operation at a time
    answerAll();

    // Three exchanges, each answered in turn by answerAll: the first read, the write and the
    // read-back.
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Read, Kind::Write, Kind::Read}));
    EXPECT_EQ(instruments.aimedAt, std::vector<InstrumentId>(3, InstrumentId{1, 321}));
    // One hold and one release across all three exchanges, not one pair per exchange.
    EXPECT_EQ(held, (std::vector<bool>{true, false}));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, Status::Done);
    EXPECT_EQ(outcomes[0].operation, MaterialsTransferOutcome::Operation::Update);
    // The instrument holds the new material; every other one is as it was.
    const MaterialTable before = defaults();
    for (std::size_t m = 0; m < kMaterialCount; ++m) {
        SCOPED_TRACE(m + 1);
        // Index 26 is material 27, the only entry the update may change.
        if (m != 26) {
            EXPECT_EQ(instrument.entries[m], before.entries[m]);
        }
    }
    EXPECT_EQ(instrument.entries[26].nameRu, QStringLiteral("Раствор М100"));
    EXPECT_EQ(instrument.entries[26].nameEn, QStringLiteral("Mortar M100"));
    // The calibration carries doubles; the table stores 32-bit floats, so the expected values are
    // float literals.
    EXPECT_EQ(instrument.entries[26].coefficients[1], 0.0171f);
    EXPECT_EQ(instrument.entries[26].coefficients[3], 2.5e-11f);
    // Coefficient 4 and on are not part of the calibrated material and keep the instrument's
    // value.
    EXPECT_EQ(instrument.entries[26].coefficients[4], before.entries[26].coefficients[4]);
}

TEST_F(TransferFixture, EachFailedExchangeEndsTheOperationWithItsStatus)
{
    struct Case {
        const char* what;
        // A failing exchange ends the operation, so no exchange after it is answered and
        // `exchanges` lists only those reached.
        int failing; // 0-based exchange that fails; -1 none
        bool instrumentAltersWrites;
        Status status;
        std::vector<Kind> exchanges;
    };
    const Case cases[] = {
        {"read fails: nothing written", 0, false, Status::ReadFailed, {Kind::Read}},
        {"write refused", 1, false, Status::WriteFailed, {Kind::Read, Kind::Write}},
        {"read-back fails", 2, false, Status::ReadBackFailed, {Kind::Read, Kind::Write, Kind::Read}},
        {"read-back differs", -1, true, Status::Differs, {Kind::Read, Kind::Write, Kind::Read}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is reused across cases, so its table and every record are reset before each
        // update.
        instrument = defaults();
        kinds.clear();
        outcomes.clear();
        held.clear();
        ASSERT_TRUE(
            transfer.update(kAimed, [](const MaterialTable& read) { return withCalibratedMaterial(read, mortar()); }));
        // `n` counts answered exchanges from 0; the loop ends when the transfer has no job left,
        // after success or failure.
        for (int n = 0; transfer.pendingJob(); ++n) {
            const bool ok = n != c.failing;
            ASSERT_TRUE(answerNext(ok));
            // An instrument that stores A3 of material 27 otherwise than it was sent.
            if (c.instrumentAltersWrites && kinds.back() == Kind::Write)
                instrument.entries[26].coefficients[3] = 0.0f;
        }
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].status, c.status);
        // The differing material is reported as its 1-based number, and as 0 for every other
        // status.
        EXPECT_EQ(outcomes[0].differingMaterial, c.status == Status::Differs ? 27 : 0);
        EXPECT_EQ(kinds, c.exchanges);
        EXPECT_EQ(held, (std::vector<bool>{true, false}));
        // Only when the first read fails is the table known untouched; the other cases wrote it.
        if (c.failing == 0) {
            EXPECT_EQ(instrument.entries, defaults().entries);
        }
    }
}

TEST_F(TransferFixture, AReceiverThatStartsTheNextOperationKeepsDiscoveryHeld)
{
    int reads = 0;
    // Connected after the fixture's receiver, so the fixture records the read's outcome before
    // this receiver starts a write from inside the finished signal.
    QObject::connect(&transfer, &MaterialsTransfer::finished, [&](const MaterialsTransferOutcome&) {
        if (++reads == 1)
            transfer.write(kAimed, defaults());
    });
    // Starts the read that finishes first and sets off the write from the receiver above.
    transfer.read(kAimed);
    ASSERT_TRUE(answerNext());
    // The write the receiver started is pending: discovery stays held for it.
    EXPECT_EQ(held, std::vector<bool>{true});
    ASSERT_TRUE(answerNext());
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Read, Kind::Write}));
    // The release comes only after the write, the last operation, finishes: a held value that went
    // true, false, true would mean discovery was let go between operations.
    EXPECT_EQ(held, (std::vector<bool>{true, false}));
    // A late answer to a job already handled changes nothing.
    transfer.onJobFinished(Kind::Read, false, {});
    EXPECT_EQ(outcomes.size(), 2u);
}

TEST(MaterialsReadBack, ComparesWhatTheWriteFormCarries)
{
    // firstMaterialNotAsWritten gives the 1-based number of the first material read back otherwise
    // than written, or 0 when all match.
    const MaterialTable written = defaults();
    MaterialTable back = written;
    back.entries[0].nameEn = QStringLiteral("The instrument's own"); // names 1..25 do not travel
    EXPECT_EQ(firstMaterialNotAsWritten(written, back), 0);

    MaterialTable longName = written;
    // Twenty-five characters; the write form keeps only the first 22, so a read-back of those 22
    // matches.
    longName.entries[29].nameEn = QStringLiteral("Twenty-two characters!xyz");
    back = longName;
    back.entries[29].nameEn = QStringLiteral("Twenty-two characters!"); // cut by the write form
    EXPECT_EQ(firstMaterialNotAsWritten(longName, back), 0);
    back.entries[29].nameEn = QStringLiteral("Twenty-two characters");
    // One character short of what the form carries: material 30 differs.
    EXPECT_EQ(firstMaterialNotAsWritten(longName, back), 30);

    back = written;
    // Coefficients compare by their bits, so -0.0f against the default's 0.0f counts as a
    // difference on material 5.
    back.entries[4].coefficients[0] = -0.0f; // bit for bit: negative zero is not zero
    EXPECT_EQ(firstMaterialNotAsWritten(written, back), 5);
}

TEST(CalibrationWrite, TheFirstNoNameMaterialIsOffered)
{
    MaterialTable table = defaults();
    // With the default table, material 26 is the first one offered.
    EXPECT_EQ(defaultCalibrationMaterial(table), 26);
    table.entries[25] = {QStringLiteral("Раствор"), QStringLiteral("Mortar"), {}};
    // Renamed in Russian only; with its English name still Noname it stays a candidate, so it is
    // material 26 renamed above that pushes the offer to 27.
    table.entries[26].nameRu = QStringLiteral("Кладка"); // its English name still says Noname
    EXPECT_EQ(defaultCalibrationMaterial(table), 27);
    // All of materials 26 to 30 named: nothing is unnamed and the offer falls back to 26.
    for (std::size_t m = 25; m < 30; ++m)
        table.entries[m] = {QStringLiteral("Свой %1").arg(m), QStringLiteral("Own %1").arg(m), {}};
    EXPECT_EQ(defaultCalibrationMaterial(table), 26);
    // Materials 1..25 never: their names are the instrument's.
    table.entries[0] = {QStringLiteral("Без имени-0"), QStringLiteral("Noname-0"), {}};
    EXPECT_EQ(defaultCalibrationMaterial(table), 26);
}

TEST(CalibrationWrite, OnlyTheChosenMaterialsNamesAndStrengthCoefficientsChange)
{
    MaterialTable table = defaults();
    // Every coefficient of every material gets its own value, m plus i/8, so any coefficient
    // copied to the wrong place shows up.
    for (std::size_t m = 0; m < kMaterialCount; ++m)
        for (std::size_t i = 0; i < kCoefficientCount; ++i)
            table.entries[m].coefficients[i] = float(m) + float(i) / 8.0f;
    const CalibratedMaterial material = mortar(30);
    const MaterialTable changed = withCalibratedMaterial(table, material);
    // Materials 1 to 29 come through untouched; material 30, index 29, is the chosen one.
    for (std::size_t m = 0; m < kMaterialCount - 1; ++m)
        EXPECT_EQ(changed.entries[m], table.entries[m]) << m + 1;
    const MaterialEntry& e = changed.entries[29];
    EXPECT_EQ(e.nameRu, material.nameRu);
    EXPECT_EQ(e.nameEn, material.nameEn);
    // The first four coefficients are the calibrated ones, each rounded to the nearest float.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(e.coefficients[i], float(material.coefficients[i])) << i; // the nearest 32-bit floats
    // The remaining coefficients of the chosen material keep their earlier values.
    for (std::size_t i = 4; i < kCoefficientCount; ++i)
        EXPECT_EQ(e.coefficients[i], table.entries[29].coefficients[i]) << i;
}

TEST(CalibrationWrite, RefusalsNameTheirCause)
{
    struct Case {
        CalibratedMaterial material;
        const char* refusal; // English; empty: accepted
    };
    // Starts from the accepted mortar and changes one field, so each case tests one cause.
    auto with = [](auto change) {
        CalibratedMaterial m = mortar();
        change(m);
        return m;
    };
    // Numbers 26 and 30 bound the accepted range; 25 and 31 lie just outside it.
    const Case cases[] = {
        {mortar(26), ""},
        {mortar(30), ""},
        {mortar(25), "The material number must be 26 to 30: the others are named by the instrument"},
        {mortar(31), "The material number must be 26 to 30: the others are named by the instrument"},
        {with([](CalibratedMaterial& m) { m.nameRu = QStringLiteral("  "); }),
         "A name takes 1 to 22 characters that the materials editor accepts: Name (Russian)"},
        {with([](CalibratedMaterial& m) { m.nameEn = QString(23, u'x'); }),
         "A name takes 1 to 22 characters that the materials editor accepts: Name (English)"},
        {with([](CalibratedMaterial& m) { m.nameEn = QString(22, u'x'); }), ""},
        {with([](CalibratedMaterial& m) { m.nameRu = QStringLiteral("Раствор M100"); }), // Latin M
         "A name takes 1 to 22 characters that the materials editor accepts: Name (Russian) \"M\""},
        {with([](CalibratedMaterial& m) { m.nameRu = QStringLiteral("Щебёночный"); }),
         "A name takes 1 to 22 characters that the materials editor accepts: Name (Russian) \"ё\""},
        {with([](CalibratedMaterial& m) { m.coefficients[2] = 1e31; }),
         "Value refused, numbers strictly between -9.9999E+30 and 9.9999E+30 are allowed: 1e+31"},
        {with([](CalibratedMaterial& m) { m.coefficients[0] = std::numeric_limits<double>::quiet_NaN(); }),
         "Value refused, numbers strictly between -9.9999E+30 and 9.9999E+30 are allowed: nan"},
    };
    for (const Case& c : cases) {
        const auto why = calibratedMaterialRefusal(c.material, Language::English);
        // An accepted material gives no refusal, which compares as an empty string.
        EXPECT_EQ(why.value_or(QString()).toStdString(), c.refusal);
    }
}

TEST(CalibrationWrite, EveryDoubtIsAskedAndNamed)
{
    CalibrationResult met;
    // All four checks met; `weak` fails two of them.
    met.checks = {true, true, true, true};
    CalibrationResult weak = met;
    weak.checks.correlation = false;
    weak.checks.increasing = false;
    using D = CalibrationWriteDoubt;
    // The doubts come out in a fixed order: NoEvidence, Disagreeing, ChecksFailed as the cases
    // show; with all checks met and the first pair {5, 0}, none is raised.
    EXPECT_EQ(calibrationWriteDoubts({5, 0}, met), std::vector<D>{});
    EXPECT_EQ(calibrationWriteDoubts({0, 0}, met), std::vector<D>{D::NoEvidence});
    EXPECT_EQ(calibrationWriteDoubts({5, 1}, weak), (std::vector<D>{D::Disagreeing, D::ChecksFailed}));
    EXPECT_EQ(calibrationWriteQuestion(D::Disagreeing), Text::CalibWriteDisagree);
    // The failed checks are named in the order the flags are listed, after "not met"; with every
    // check met the text is just "Checks: met".
    EXPECT_EQ(checksText(weak.checks, Language::English),
              QStringLiteral("Checks: not met — Correlation coefficient at least 0.7, The dependency increases over "
                             "the whole range"));
    EXPECT_EQ(checksText(met.checks, Language::English), QStringLiteral("Checks: met"));
}

} // namespace
