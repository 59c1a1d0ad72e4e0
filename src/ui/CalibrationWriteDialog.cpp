/*
 * Shows a dialog that writes the calibration into the instrument as one named material. The
 * constructor lays out the evidence counts, the checks, the coefficients, a material list and two
 * name fields, and leaves every control disabled. The first showEvent starts a read of the
 * instrument's materials table through transfer_, and onTransferred then fills the list and
 * enables the controls, or leaves only Cancel after a failed read. write checks the entries, asks
 * about each doubt, confirms that the same device is still connected and starts an update that
 * puts the calibrated material into the table read back from the instrument. The update's outcome
 * returns to onTransferred, which accepts the dialog on success, and reject refuses to close while
 * a transfer is busy.
 */
#include "ui/CalibrationWriteDialog.h"

#include "core/common/Format.h"
#include "core/common/LanguageState.h"
#include "core/materials/MaterialRules.h"
#include "ui/ObjectNames.h"

#include "core/app/MessageLog.h"
#include "core/app/Prompts.h"
#include "core/calibration/CalibrationTexts.h"
#include "core/instrument/CalibrationWrite.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

namespace ultrik2 {

namespace names = ui::names;

namespace {

// A name field takes the keys the materials editor's name cell takes, and no more of them.
class NameValidator : public QValidator {
public:
    // The column is 1 for the Russian name field and 2 for the English one; it picks which of the
    // materials editor's key rules applies.
    NameValidator(int column, QObject* parent)
        : QValidator(parent)
        , column_(column)
    {
    }
    // Each character is checked at its own position, and the first refused one makes the whole
    // text Invalid, so Qt rejects that edit. There is no Intermediate state, the cursor position
    // is ignored, and empty text passes here.
    State validate(QString& input, int&) const override
    {
        for (int i = 0; i < input.size(); ++i)
            if (!acceptsKey(MaterialPage::Strength, column_, i, input[i]))
                return Invalid;
        return Acceptable;
    }

private:
    // The materials editor's column whose rules this validator follows; it is fixed at
    // construction.
    int column_;
};

QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// device_ is captured here, so the table is read from, and later written to, the device that was
// selected when the dialog opened.
CalibrationWriteDialog::CalibrationWriteDialog(InstrumentAccess& access, MessageLog& log, Prompts& prompts,
                                               const LanguageState& language, const CalibrationResult& result,
                                               FormEvidence evidence, QWidget* parent)
    : QDialog(parent)
    , access_(access)
    , log_(log)
    , prompts_(prompts)
    , language_(language)
    , result_(result)
    , evidence_(evidence)
    , device_(access.selectedDevice())
    , transfer_(access)
{
    setObjectName(QString::fromLatin1(names::calibrationWriteDialog));
    const Language l = language_.language();
    QString title = textFor(Text::CalibWriteToInstrument, l);
    // The menu text loses its "..." and is then used for both the window title and the write
    // button.
    title.remove(QStringLiteral("..."));
    setWindowTitle(title + QStringLiteral(" - ") + deviceIdentity(device_.instrument, l));

    // What speaks for and against writing, before anything is chosen.
    auto* evidenceText = wrappedLabel(textFor(Text::CalibEvidenceAgree, l) + QString::number(evidence_.agreeing)
                                          + QStringLiteral(", ") + textFor(Text::CalibEvidenceDisagree, l)
                                          + QString::number(evidence_.disagreeing),
                                      this);
    evidenceText->setObjectName(QString::fromLatin1(names::calibrationWriteEvidence));
    auto* checks = wrappedLabel(checksText(result_.checks, l), this);
    auto* coefficients =
        wrappedLabel(calibrationFormText(result_.degree) + u'\n'
                         + calibrationCoefficientTexts(result_, systemDecimalSeparator()).join(QStringLiteral("   ")),
                     this);
    // The coefficients can be selected, so they can be copied out of the dialog.
    coefficients->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    material_ = new QComboBox(this);
    material_->setObjectName(QString::fromLatin1(names::calibrationWriteMaterialList));
    nameRu_ = new QLineEdit(this);
    nameRu_->setObjectName(QString::fromLatin1(names::calibrationWriteNameRuEdit));
    // The maximum length limits how long a name can be, and the validator limits which characters
    // it may hold.
    nameRu_->setMaxLength(kUserNameLength);
    // Each validator is parented to its edit, so it is deleted along with the edit.
    nameRu_->setValidator(new NameValidator(1, nameRu_));
    nameEn_ = new QLineEdit(this);
    nameEn_->setObjectName(QString::fromLatin1(names::calibrationWriteNameEnEdit));
    nameEn_->setMaxLength(kUserNameLength);
    nameEn_->setValidator(new NameValidator(2, nameEn_));
    auto* form = new QFormLayout;
    const std::pair<Text, QWidget*> rows[] = {{Text::CalibWriteMaterial, material_},
                                              {Text::CalibWriteNameRussian, nameRu_},
                                              {Text::CalibWriteNameEnglish, nameEn_}};
    for (const auto& [text, field] : rows) {
        auto* label = new QLabel(textFor(text, l) + u':', this);
        // The buddy gives the label's mnemonic to its field, so the shortcut moves focus there.
        label->setBuddy(field);
        form->addRow(label, field);
    }

    status_ = wrappedLabel(QString(), this);
    status_->setObjectName(QString::fromLatin1(names::calibrationWriteStatus));
    auto* box = new QDialogButtonBox(this);
    writeButton_ = box->addButton(title, QDialogButtonBox::AcceptRole);
    writeButton_->setObjectName(QString::fromLatin1(names::calibrationWriteConfirmButton));
    cancelButton_ = box->addButton(textFor(Text::CalibPickCancel, l), QDialogButtonBox::RejectRole);
    cancelButton_->setObjectName(QString::fromLatin1(names::calibrationWriteCancelButton));
    connect(writeButton_, &QPushButton::clicked, this, &CalibrationWriteDialog::write);
    connect(cancelButton_, &QPushButton::clicked, this, &CalibrationWriteDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(evidenceText);
    layout->addWidget(checks);
    layout->addWidget(coefficients);
    layout->addLayout(form);
    layout->addWidget(status_);
    layout->addWidget(box);
    // The width is fixed at 560, and the height is whatever the laid-out contents need.
    resize(560, sizeHint().height());

    // The status line follows each step of the transfer, for the first read as well as for the
    // update's read and write steps.
    connect(&transfer_, &MaterialsTransfer::stepStarted, this, [this](MaterialsTransfer::Step step) {
        // Reading the instrument's table (before the write and back after it), or writing it.
        const Text text = step == MaterialsTransfer::Step::Write ? Text::MaterialsWriteToDevice : Text::ReadCaption;
        status_->setText(textFor(text, this->language()) + QStringLiteral("..."));
    });
    connect(&transfer_, &MaterialsTransfer::finished, this, &CalibrationWriteDialog::onTransferred);
    // Every control stays disabled, Cancel included, until the first read reports back in
    // onTransferred.
    setBusy(true);
}

CalibrationWriteDialog::~CalibrationWriteDialog() = default;

Language CalibrationWriteDialog::language() const
{
    return language_.language();
}

void CalibrationWriteDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // readStarted_ makes the read happen only on the first show; showing the dialog again does not
    // read the table a second time.
    if (readStarted_)
        return;
    readStarted_ = true;
    transfer_.read(device_.instrument);
}

// Escape and the window's close button also end up here, so while a transfer is busy the dialog
// cannot be closed at all.
void CalibrationWriteDialog::reject()
{
    // An exchange under way ends first: the instrument is not left half written.
    if (!transfer_.busy())
        QDialog::reject();
}

void CalibrationWriteDialog::setBusy(bool busy)
{
    // All five controls are switched together, so during a transfer nothing can be edited, written
    // or cancelled.
    for (QWidget* w : std::initializer_list<QWidget*>{material_, nameRu_, nameEn_, writeButton_, cancelButton_})
        w->setEnabled(!busy);
}

void CalibrationWriteDialog::onTransferred(const MaterialsTransferOutcome& outcome)
{
    const Language l = language();
    // A Read outcome always comes from the read started in showEvent; any other outcome comes from
    // the update that write started.
    if (outcome.operation == MaterialsTransferOutcome::Operation::Read) {
        if (!outcome.done()) {
            status_->setText(textFor(Text::MsgMaterialsReadFromDeviceError, l));
            log_.logDeviceMessage(Text::LogMaterialsReadFromDeviceError, device_.instrument);
            prompts_.showMessage(Text::MsgMaterialsReadFromDeviceError);
            // Nothing to write into: only Cancel is left.
            cancelButton_->setEnabled(true);
            return;
        }
        log_.logDeviceMessage(Text::LogMaterialsReadFromDevice, device_.instrument);
        status_->clear();
        // Only materials kFirstNamedMaterial to kLastNamedMaterial are offered. entries is indexed
        // from zero, so material 26 is entries[25], and each item keeps its number as data for
        // write to read back.
        for (int n = kFirstNamedMaterial; n <= kLastNamedMaterial; ++n) {
            const MaterialEntry& e = outcome.table.entries[std::size_t(n - 1)];
            material_->addItem(QStringLiteral("%1   %2 / %3").arg(n).arg(e.nameRu, e.nameEn), n);
        }
        // The list index is the material number minus kFirstNamedMaterial, because items were
        // added in order; for example, a default of 28 with a first number of 26 selects index 2.
        material_->setCurrentIndex(defaultCalibrationMaterial(outcome.table) - kFirstNamedMaterial);
        setBusy(false);
        nameRu_->setFocus();
        return;
    }
    // The update's result is shown, logged and prompted. The controls come back so that a failed
    // write can be tried again, and only a completed update closes the dialog.
    const Text said = calibrationWriteOutcomeText(outcome);
    status_->setText(textFor(said, l));
    log_.logDeviceMessage(said, device_.instrument);
    setBusy(false);
    prompts_.showMessage(said);
    if (outcome.done())
        accept();
}

void CalibrationWriteDialog::write()
{
    const Language l = language();
    CalibratedMaterial material;
    // The number that the list item stores as its data.
    material.number = material_->currentData().toInt();
    material.nameRu = nameRu_->text();
    material.nameEn = nameEn_->text();
    material.coefficients = result_.coefficients();
    // A refusal is shown in the status line, and nothing is sent to the instrument.
    if (const auto why = calibratedMaterialRefusal(material, l)) {
        status_->setText(*why);
        return;
    }
    // Every doubt has to be confirmed, and the first "No" stops the write before anything is sent.
    for (CalibrationWriteDoubt doubt : calibrationWriteDoubts(evidence_, result_))
        if (!prompts_.askYesNo(calibrationWriteQuestion(doubt)))
            return;
    // The table goes to the instrument it was read from, or nowhere.
    const SelectedDevice now = access_.selectedDevice();
    // If the selection changed to another device, or the device was disconnected, since the table
    // was read, the write is refused.
    if (!now.connected() || now != device_) {
        prompts_.showMessage(Text::MsgDeviceNotConnected);
        return;
    }
    setBusy(true);
    // The lambda holds its own copy of the material and applies it to whatever table the transfer
    // reads from the instrument.
    transfer_.update(device_.instrument,
                     [material](const MaterialTable& read) { return withCalibratedMaterial(read, material); });
}

} // namespace ultrik2
