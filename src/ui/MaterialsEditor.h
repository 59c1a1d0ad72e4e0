#pragma once
// The editor of the instrument's material table, shown modally. Four grids (one per
// quantity) and the description memo show the materials session's table; the tool bar, the cell
// edits and the close check are handed to the session. The device buttons follow the device
// list's selection as it is announced.

#include "core/common/LanguageState.h"
#include "core/common/Texts.h"
#include "core/materials/MaterialRules.h"

#include "core/instrument/MaterialsEditing.h"

#include <QDialog>

#include <array>

class QLabel;
class QTabWidget;
class QTableView;
class QToolButton;

namespace ultrik2 {

class LimitedTextEdit;
class MaterialsGridModel;
class InstrumentService;

class MaterialsEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 848;
    static constexpr int kClientHeight = 641;
    static constexpr int kGridCount = 4;

    explicit MaterialsEditor(const LanguageState& language, QWidget* parent = nullptr);
    ~MaterialsEditor() override;

    // The session this window shows; the instrument service's device list drives the device buttons. The
    // materials folder of the selected instrument is made under `documentsFolder`.
    void attach(MaterialsEditing& session, InstrumentService& instruments, const QString& documentsFolder);

    // The line under the grids: why the last edit was refused; empty after a stored one.
    QString refusalText() const;

public slots:
    // Closes only while no device exchange runs.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyLanguage();
    void buildToolBar();
    void buildPages();
    void updateButtons();
    void refreshGrids();
    void leaveCellEditor();
    void reportEdit(MaterialEditOutcome outcome, MaterialPage page, const QString& text);
    void resetCurrentCells();

    MaterialsEditing* session_ = nullptr;
    QString documentsFolder_;
    const LanguageState& language_;
    QTabWidget* pages_ = nullptr;
    LimitedTextEdit* description_ = nullptr;
    std::array<QTableView*, kGridCount> grids_{};
    std::array<MaterialsGridModel*, kGridCount> models_{};
    QToolButton* readFile_ = nullptr;
    QToolButton* saveFile_ = nullptr;
    QToolButton* readDevice_ = nullptr;
    QToolButton* writeDevice_ = nullptr;
    QToolButton* defaults_ = nullptr;
    QLabel* refusal_ = nullptr;
    QString refusalSource_; // the refused text, kept to re-word it after a language switch
    MaterialEditOutcome refusalOutcome_ = MaterialEditOutcome::Stored;
    MaterialPage refusalPage_ = MaterialPage::Strength;
};

} // namespace ultrik2
