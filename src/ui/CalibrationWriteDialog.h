#pragma once
// The calibration written into the instrument as one material: the evidence and the checks shown
// first, the instrument's table read to offer its materials 26..30 (the first "no name" one
// chosen), the two names typed under the editor's rules, then the write through the materials
// transfer with its read-back, each doubt confirmed before and the outcome told after.

#include "core/calibration/CalibrationApply.h"
#include "core/calibration/CalibrationFit.h"
#include "core/instrument/InstrumentAccess.h"
#include "core/instrument/MaterialsTransfer.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ultrik2 {

class LanguageState;
class MessageLog;
class Prompts;

class CalibrationWriteDialog : public QDialog {
    Q_OBJECT
public:
    CalibrationWriteDialog(InstrumentAccess& access, MessageLog& log, Prompts& prompts, const LanguageState& language,
                           const CalibrationResult& result, FormEvidence evidence, QWidget* parent = nullptr);
    ~CalibrationWriteDialog() override;

    // The table is read as the dialog opens.
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void onTransferred(const MaterialsTransferOutcome& outcome);
    void write();
    void setBusy(bool busy);
    Language language() const;

    InstrumentAccess& access_;
    MessageLog& log_;
    Prompts& prompts_;
    const LanguageState& language_;
    CalibrationResult result_;
    FormEvidence evidence_;
    SelectedDevice device_;
    MaterialsTransfer transfer_;
    bool readStarted_ = false;

    QComboBox* material_ = nullptr;
    QLineEdit* nameRu_ = nullptr;
    QLineEdit* nameEn_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* writeButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace ultrik2
