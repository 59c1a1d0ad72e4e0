#pragma once
// The materials editor's logic: the table it shows, the description, the file commands, the
// defaults, the close check, and what the editor says of each read and write of the instrument,
// which the materials transfer carries out. The editor window draws the table and hands every
// button and finished edit to it.
//
// Busy from opening (the table is read at once) and from every device button until the answer is
// handled: the window cannot close and its buttons are off. Ready after that.

#include "core/common/Texts.h"
#include "core/materials/MaterialRules.h"
#include "core/materials/MaterialTable.h"
#include "core/protocol/MaterialsJob.h"

#include "core/instrument/DeviceList.h"
#include "core/instrument/InstrumentAccess.h"
#include "core/instrument/MaterialsTransfer.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ultrik2 {

class MessageLog;
class Prompts;

// The text of a coefficient as the editor shows it: strength and density in scientific notation
// with five significant digits ("-2.7300E+01"), elastic modulus and sound index with two
// decimals; `separator` replaces the full stop.
QString materialCoefficientText(MaterialPage page, float value, QChar separator);

// What became of a finished edit.
enum class MaterialEditOutcome : std::uint8_t {
    Stored,
    NotEditable, // the cell takes no edits (or nothing is shown yet, or a device exchange runs)
    NotANumber,  // a coefficient cell's text does not parse
    OutsideRule, // the number breaks the page's value rule
};

// The line that tells the user why `text` was not stored; empty for Stored and NotEditable.
QString materialRefusalText(MaterialEditOutcome outcome, MaterialPage page, const QString& text, Language language);

class MaterialsEditing : public QObject {
    Q_OBJECT
public:
    // The exchanges go to `instruments`, for the instrument the window was opened for; no
    // discovery runs from a request until its message is closed.
    MaterialsEditing(InstrumentAccess& instruments, MessageLog& log, Prompts& prompts, QObject* parent = nullptr);
    ~MaterialsEditing() override;

    // Opening the window for the selected instrument: empty table, the opening line, the
    // materials folder of the instrument under `documentsFolder` (created when missing), then a
    // read of the instrument's table.
    void open(const QString& documentsFolder);
    // The window closes: the closing line.
    void close();

    // The tool bar.
    void readFromDevice();
    void writeToDevice();
    void loadFile();
    void saveFile();
    void loadDefaults();

    // The job's outcome: a read or a write, whether it succeeded, and the answer frame.
    void onMaterialsAnswered(ultrik2::MaterialsJob::Kind kind, bool ok, const std::vector<std::uint8_t>& answer);
    // The exchange handed to the worker and not yet answered, nullptr when none.
    const MaterialsJob* pendingJob() const noexcept { return transfer_.pendingJob(); }

    // A finished edit (ended with Enter) of a cell (row 1..30) of the page's grid. A refused
    // value changes nothing; the window reports it with materialRefusalText.
    MaterialEditOutcome applyEdit(MaterialPage page, int row, int column, QStringView text);

    bool busy() const noexcept { return busy_; }
    bool mayClose() const noexcept { return mayClose_; }
    // Whether the instrument the window was opened for is still the selected one: the device
    // buttons work only then.
    bool openedDeviceSelected() const;

    const MaterialTable& table() const noexcept { return table_; }
    bool loaded() const noexcept { return table_.loaded != 0; }
    const QString& description() const noexcept { return description_; }
    // Kept to its first 2000 characters.
    void setDescription(const QString& text);
    const QString& materialsFolder() const noexcept { return materialsFolder_; }
    const SelectedDevice& openedDevice() const noexcept { return opened_; }
    // Other prompts for messages and file choices (tests answer them with a script).
    void setPrompts(Prompts& prompts) noexcept { prompts_ = &prompts; }

signals:
    // Busy or ready changed: the buttons follow.
    void stateChanged();
    // The table changed as a whole (read, file, defaults): the grids are redrawn.
    void tableChanged();
    void descriptionChanged();

private:
    void becomeBusy();
    void onTransferred(const MaterialsTransferOutcome& outcome);
    void becomeReady();
    void logDevice(Text text);
    void logPlain(Text text);

    InstrumentAccess& instruments_;
    MaterialsTransfer transfer_;
    MessageLog& log_;
    Prompts* prompts_;

    SelectedDevice opened_;
    MaterialTable table_;
    QString description_;
    QString materialsFolder_;
    bool busy_ = false;
    bool mayClose_ = true;
};

} // namespace ultrik2
