/*
 * Runs the materials window for the instrument selected when it opened. Reads and writes go
 * through MaterialsTransfer, whose finished signal lands in onTransferred. busy_ blocks every
 * other table action until then, and mayClose_ stays false while a transfer is out. The table can
 * also be filled from defaults or a file and saved to a file. Cell edits are parsed and checked
 * against the page's coefficient rule before they are stored. Whether a table is loaded decides
 * how a failed read is handled.
 */
#include "core/instrument/MaterialsEditing.h"

#include "core/materials/MaterialDefaults.h"
#include "core/materials/MaterialFile.h"

#include "core/app/Folders.h"
#include "core/app/MessageLog.h"
#include "core/app/ProjectFileCommands.h"
#include "core/app/Prompts.h"

#include <QDateTime>
#include <QFileInfo>

namespace ultrik2 {

QString materialCoefficientText(MaterialPage page, float value, QChar separator)
{
    // Strength and density use exponent notation with four decimals, the other pages fixed
    // notation with two. Example: 2.5 on Strength becomes "2.5000E+00", and with a comma separator
    // "2,5000E+00"; 205.3 on another page becomes "205.30".
    const bool scientific = page == MaterialPage::Strength || page == MaterialPage::Density;
    QString text = scientific ? QString::number(double(value), 'E', 4) : QString::number(double(value), 'f', 2);
    text.replace(u'.', separator);
    return text;
}

QString materialRefusalText(MaterialEditOutcome outcome, MaterialPage page, const QString& text, Language language)
{
    Text reason;
    // Only NotANumber and OutsideRule yield a text; every other outcome returns an empty string.
    if (outcome == MaterialEditOutcome::NotANumber)
        reason = Text::MaterialsRefusedNotNumber;
    else if (outcome != MaterialEditOutcome::OutsideRule)
        return {};
    else if (page == MaterialPage::ElasticModulus)
        reason = Text::MaterialsRefusedElastic;
    else if (page == MaterialPage::SoundIndex)
        reason = Text::MaterialsRefusedSound;
    else
        reason = Text::MaterialsRefusedStrengthDensity;
    return textFor(reason, language) + u'"' + text + u'"';
}

MaterialsEditing::MaterialsEditing(InstrumentAccess& instruments, MessageLog& log, Prompts& prompts, QObject* parent)
    : QObject(parent)
    , instruments_(instruments)
    , transfer_(instruments)
    , log_(log)
    , prompts_(&prompts)
{
    // Connected once, so every transfer, read or write, ends in onTransferred.
    connect(&transfer_, &MaterialsTransfer::finished, this, &MaterialsEditing::onTransferred);
}

MaterialsEditing::~MaterialsEditing() = default;

void MaterialsEditing::logDevice(Text text)
{
    log_.logDeviceMessage(text, opened_.instrument);
}

void MaterialsEditing::logPlain(Text text)
{
    log_.logMessage(textFor(text, log_.language()));
}

void MaterialsEditing::open(const QString& documentsFolder)
{
    mayClose_ = false;
    // Cleared before the first read, so a failed read falls back to defaults instead of keeping a
    // table from an earlier session.
    table_.loaded = 0;
    // Captured once: every transfer, folder and log line of this session uses this instrument,
    // even if the selection moves later.
    opened_ = instruments_.selectedDevice();
    logDevice(Text::LogMaterialsOpened);
    materialsFolder_ = ensureDeviceFolder(documentsFolder, opened_.instrument.serial, DeviceFolder::MaterialParameters);
    description_.clear();
    emit descriptionChanged();
    emit tableChanged();
    readFromDevice();
}

void MaterialsEditing::close()
{
    logDevice(Text::LogMaterialsClosed);
}

bool MaterialsEditing::openedDeviceSelected() const
{
    const SelectedDevice now = instruments_.selectedDevice();
    // True only while the selection is still the same connected instrument captured at open().
    return now.connected() && now == opened_;
}

void MaterialsEditing::becomeBusy()
{
    mayClose_ = false;
    busy_ = true;
    emit stateChanged();
}

void MaterialsEditing::readFromDevice()
{
    // A read or write asked for while another transfer is out is ignored, not queued.
    if (busy_)
        return;
    becomeBusy();
    transfer_.read(opened_.instrument);
}

void MaterialsEditing::writeToDevice()
{
    if (busy_)
        return;
    becomeBusy();
    transfer_.write(opened_.instrument, table_);
}

void MaterialsEditing::onMaterialsAnswered(MaterialsJob::Kind kind, bool ok, const std::vector<std::uint8_t>& frame)
{
    // Hands the worker's answer to the transfer, which runs the exchange and emits finished when
    // it ends.
    transfer_.onJobFinished(kind, ok, frame);
}

void MaterialsEditing::onTransferred(const MaterialsTransferOutcome& outcome)
{
    using Status = MaterialsTransferOutcome::Status;
    if (outcome.operation == MaterialsTransferOutcome::Operation::Read) {
        if (outcome.done()) {
            table_ = outcome.table;
            description_.clear();
            emit descriptionChanged();
            logDevice(Text::LogMaterialsReadFromDevice);
            emit tableChanged();
            prompts_->showMessage(Text::MsgMaterialsReadFromDevice);
        } else if (loaded()) {
            logDevice(Text::LogMaterialsReadFromDeviceError);
            prompts_->showMessage(Text::MsgMaterialsReadFromDeviceError);
        } else {
            loadMaterialDefaults(table_);
            description_.clear();
            emit descriptionChanged();
            logPlain(Text::LogMaterialsReadErrorDefaults);
            emit tableChanged();
            prompts_->showMessage(Text::MsgMaterialsDefaults);
        }
    } else {
        // Every write status other than Done counts as a failure.
        const bool ok = outcome.status == Status::Done;
        logDevice(ok ? Text::LogMaterialsWrittenToDevice : Text::LogMaterialsWriteToDeviceError);
        prompts_->showMessage(ok ? Text::MsgMaterialsWrittenToDevice : Text::MsgMaterialsWriteToDeviceError);
    }
    // The transfer resumes discovery once this returns, the message closed.
    becomeReady();
}

void MaterialsEditing::becomeReady()
{
    mayClose_ = true;
    busy_ = false;
    emit stateChanged();
}

void MaterialsEditing::loadDefaults()
{
    if (busy_)
        return;
    loadMaterialDefaults(table_);
    logPlain(Text::LogMaterialsDefaults);
    emit tableChanged();
    prompts_->showMessage(Text::MsgMaterialsDefaults);
}

void MaterialsEditing::loadFile()
{
    if (busy_)
        return;
    const QString path = prompts_->chooseFileToOpen(Text::DialogOpen, materialsFolder_, Text::MaterialsOpenFilter);
    if (path.isEmpty())
        return;
    const MaterialLoadResult result = readMaterialFile(path);
    if (!result.ok()) {
        const QString name = QFileInfo(path).fileName();
        log_.logMessage(
            fileFailureText(Text::LogMaterialsReadFromFileError, name, fileCauseText(result.cause), log_.language()));
        prompts_->showFileMessage(Text::MsgMaterialsReadFromFileError, name, fileCauseText(result.cause));
        return;
    }
    table_ = result.table;
    // A table from a file is marked loaded, so applyEdit accepts edits on it.
    table_.loaded = 1;
    // Trimmed to the same limit that setDescription applies.
    description_ = result.description.left(int(kMaterialDescriptionLimit));
    emit descriptionChanged();
    emit tableChanged();
    logPlain(Text::LogMaterialsReadFromFile);
    prompts_->showMessage(Text::MsgMaterialsReadFromFile);
}

void MaterialsEditing::saveFile()
{
    if (busy_)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    // The same moment names the file and goes into its contents, so the name and the contents
    // agree.
    const QString proposed = proposedMaterialFileName(now, opened_.instrument.serial) + kMaterialFileExtension;
    const QString chosen =
        prompts_->chooseFileToSave(Text::DialogSaveAs, materialsFolder_, proposed, Text::MaterialsSaveFilter);
    if (chosen.isEmpty())
        return;
    const QString path = withMaterialFileExtension(chosen);
    const auto image = buildMaterialFile(table_, description_, opened_.instrument.serial, now);
    // When buildMaterialFile yields no image, nothing touches the disk and the save is reported as
    // failing with the TooLarge cause.
    const SaveOutcome written = image ? writeMaterialFile(path, *image) : SaveOutcome::failed(FileCause::TooLarge);
    if (!written.saved()) {
        logDevice(Text::LogMaterialsSaveError);
        prompts_->showFileMessage(Text::MsgMaterialsSaveError, QFileInfo(path).fileName(),
                                  fileCauseText(written.cause));
        return;
    }
    // Only a successful save moves the folder the next dialog offers.
    materialsFolder_ = QFileInfo(path).absolutePath() + u'/';
    logDevice(Text::LogMaterialsSaved);
    prompts_->showMessage(Text::MsgMaterialsSaved);
}

MaterialEditOutcome MaterialsEditing::applyEdit(MaterialPage page, int row, int column, QStringView text)
{
    // Edits are refused while a transfer runs, before any table is loaded, and on cells the page
    // does not allow.
    if (busy_ || !loaded() || !isEditableCell(page, row, column))
        return MaterialEditOutcome::NotEditable;
    // From kFirstCoefficientColumn on, the text must parse as a number and pass the page's rule;
    // earlier columns go straight to applyCellEdit.
    if (column >= kFirstCoefficientColumn) {
        const auto number = parseCoefficientText(text);
        if (!number)
            return MaterialEditOutcome::NotANumber;
        if (!applyCoefficientRule(page, *number))
            return MaterialEditOutcome::OutsideRule;
    }
    return applyCellEdit(table_, page, row, column, text) ? MaterialEditOutcome::Stored
                                                          : MaterialEditOutcome::NotEditable;
}

void MaterialsEditing::setDescription(const QString& text)
{
    const QString kept = text.left(int(kMaterialDescriptionLimit));
    // Text that is unchanged after trimming leaves the description as it is.
    if (kept == description_)
        return;
    description_ = kept;
}

} // namespace ultrik2
