#pragma once
// One result tab of the main window (strength, density, elastic modulus, sound index, speed or
// crack depth), configured by a per-tab table: the unit selector and coefficient labels on top,
// the series table over the note box on the left, the series grid, gain label, chart buttons and
// signal chart on the right. It reads the project from the store, and the unit and the
// measurement on show from the view it shares with the other windows.

#include "core/common/LanguageState.h"
#include "core/common/Texts.h"
#include "core/project/SeriesRecord.h"
#include "core/results/ClipboardTexts.h"
#include "core/results/SeriesGridTexts.h"

#include "core/app/SettingsFile.h"

#include <QWidget>

#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTableView;
class QToolButton;

namespace ultrik2 {

class MessageLog;
class NoteBox;
class ProjectStore;
class ProjectView;
class ResultTableModel;
class SeriesGridModel;
class SignalChart;
struct ResultTabConfig;

class ResultTabWidget : public QWidget {
    Q_OBJECT
public:
    // `storedLayout` is the tab's layout in the settings, applied whenever the project is replaced
    // (the unit in it is the view's to restore).
    ResultTabWidget(ResultTab tab, ProjectStore& store, ProjectView& view, MessageLog& log,
                    const LanguageState& language, const TabLayout& storedLayout, QWidget* parent = nullptr);
    ~ResultTabWidget() override;

    ResultTab tab() const { return tab_; }

    // Whether this is the main window's current page; only the current tab acts on selections.
    void setCurrent(bool current);
    // Refills the tables after a unit change, keeping the current rows.
    void refillTexts();

    // The tab became current, or the lists were rebuilt while it is: series grid, signal,
    // coefficient labels and note of the current row.
    void showCurrentSeries();

    // The layout to save: column widths, grid and panel sizes, unit.
    TabLayout layout() const;

    // Result row (1-based) that is current.
    int currentRow() const;
    // Selected rows top..bottom (1-based); the current row when nothing is selected.
    RowRange selectedRows() const;

    // The project was replaced: layout from the settings, the unit the view returned to,
    // placeholders, "---" labels, empty chart.
    void resetView();
    // The lists were rebuilt: rows, row 1 selected, states of the note box and the buttons,
    // visibility of the signal parts; the current tab then shows its current series.
    void refreshView();

    // The context menu and its commands.
    void prepareContextMenu();
    void showWholeTable();
    void copyTable(bool selectionOnly, SeriesData seriesData);
    void deleteSelectedResults();
    void undoDeletion();
    void copySignal();
    void enforceMinimumColumnWidths();
    void resetSeriesGridWidths();

    QTableView* table() const { return table_; }
    QTableView* seriesGrid() const { return grid_; }
    QMenu* contextMenu() const { return menu_; }

signals:
    // The graph button: show the signal on show in its own window.
    void graphRequested();
    // A reset of the tables (New, Open, a read from another instrument) put the unit the user
    // had chosen back to the one of the settings.
    void unitRestored(ResultTab tab);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Relabels every control and refills the tables, keeping the current rows.
    void applyLanguage();
    Language language() const { return language_.language(); }
    void buildTopStrip(QWidget* strip);
    void buildMenu();
    void onRowSelected(int row);
    void onGridRowSelected(int position);
    void showSignal(int row, int position);
    void refreshCoefficientLabels(int row);
    void refreshGainLabel();
    void showNote(int row);
    void storeNote();
    // The view chose another unit for a quantity.
    void onUnitsChanged(std::uint8_t quantity);
    void setPlaceholder();
    void selectGridRow(int position);
    void applyPendingSizes();
    void setSignalPartsVisible(bool visible);
    // The deviation bar column (the series grid's last, but on the crack depth tab).
    bool hasBarColumn() const;
    void fitSeriesGrid();

    const ResultTabConfig& config_;
    ResultTab tab_;
    ProjectStore& store_;
    ProjectView& view_;
    MessageLog& log_;
    const LanguageState& language_;
    const TabLayout& storedLayout_;
    QChar separator_;
    bool current_ = false;

    ResultTableModel* tableModel_ = nullptr;
    SeriesGridModel* gridModel_ = nullptr;
    QTableView* table_ = nullptr;
    QTableView* grid_ = nullptr;
    NoteBox* note_ = nullptr;
    QSplitter* mainSplitter_ = nullptr;
    QSplitter* leftSplitter_ = nullptr;
    QSplitter* rightSplitter_ = nullptr;
    QWidget* leftPanel_ = nullptr;
    QLabel* unitLabel_ = nullptr;
    QComboBox* unitBox_ = nullptr;
    bool unitChosen_ = false; // by the user since the last reset
    std::vector<QLabel*> coefficientLabels_;
    QLabel* gainLabel_ = nullptr;
    QToolButton* graphButton_ = nullptr;
    QToolButton* copyButton_ = nullptr;
    SignalChart* chart_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* showWholeTableItem_ = nullptr;
    QAction* undoItem_ = nullptr;
    std::vector<QAction*> dataItems_;

    // Sizes to apply once the tab has its size (splitters share out space only when laid out).
    TabLayout pending_{};
    // The width the bar column is meant to have; a narrow panel may show it narrower.
    int barColumnWidth_ = kSeriesGridLastColumnMinWidth;
    bool sizesPending_ = false;
};

} // namespace ultrik2
