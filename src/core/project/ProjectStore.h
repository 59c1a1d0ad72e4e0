#pragma once
// The open project: the measurement cells, the identity of the device they came from, the series
// built from them, the six per-tab lists, one note per series, the project comment and the decoded
// signal of the measurement on show.
//
// Every change follows one chain: change the cells, rebuildSeries(), refreshViews(). The store
// owns the project's rules: each operation that changes the project (cells imported, series
// deleted or put back, a note stored, a unit selected, a load, a save, New) decides the modified
// flag itself and announces the change; windows, the report and the texts only listen and read.
//
// Cells are allocated one by one as they arrive and released when freed, so an empty project is
// small; a cell keeps its index for as long as it is occupied, because series entries and
// signalCell refer to cells by index. New cells go to the lowest-numbered free index.

#include "core/common/InstrumentId.h"
#include "core/common/Texts.h"
#include "core/project/KnownSeries.h"
#include "core/project/MeasurementRecord.h"
#include "core/project/ProjectState.h"
#include "core/project/SeriesRecord.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ultrik2 {

struct ImportResult {
    bool refused = false;    // the project would exceed 5000 cells; nothing was changed
    std::size_t copied = 0;  // cells added to the project
    std::size_t dropped = 0; // cells the project held already (see KnownSeries)
};

// Puts a cell whose series position is 1..10 into its entry of the series; the first such cell
// also gives the series its header fields.
void gatherIntoSeries(SeriesRecord& series, RecordView record, std::int16_t cellIndex);

class ProjectStore : public QObject {
    Q_OBJECT
public:
    explicit ProjectStore(QObject* parent = nullptr);
    ~ProjectStore() override;

    // --- Whole project -------------------------------------------------------------------------

    // Empties the project: identity, cells, series, lists, notes, comment, signal; clears the
    // modified and has-file flags. Emits viewsReset() and captionChanged().
    void resetStore();

    // The project was read from `path` whole (cells, notes, comment, identity placed and the views
    // refreshed): it belongs to that file and is unchanged. Emits projectLoaded().
    void markLoaded(const QString& path);
    // The project was written to `path`: it belongs to that file and is unchanged, and earlier
    // deletions can no longer be undone. Emits projectSaved().
    void markSaved(const QString& path);

    ProjectState& projectState() noexcept { return work_; }
    const ProjectState& projectState() const noexcept { return work_; }

    // The project comment (description tab), at most 2000 characters; a longer text is refused.
    const QString& comment() const noexcept { return comment_; }
    bool setComment(QStringView text);

    // --- Device identity -----------------------------------------------------------------------

    // Any model byte other than 0 is the second model and is kept as 1.
    void setDeviceIdentity(std::uint8_t model, std::uint16_t serial) noexcept;
    const InstrumentId& instrument() const noexcept { return instrument_; }
    std::uint8_t deviceModel() const noexcept { return instrument_.model; }
    std::uint16_t deviceSerial() const noexcept { return instrument_.serial; }
    // Whether the project holds cells, and they came from `id`: a read from that instrument adds
    // to them, one from any other starts a new project.
    bool holdsCellsOf(const InstrumentId& id) const noexcept { return cellCount_ != 0 && instrument_ == id; }
    // Charts, chart buttons and gain labels are shown only for the model that stores signals.
    bool showsSignals() const noexcept { return instrument_.storesSignals(); }

    // --- Cells ---------------------------------------------------------------------------------

    std::uint16_t cellCount() const noexcept { return cellCount_; }
    // Indices 0..cellSlotCount()-1 may be occupied; every index from cellSlotCount() on is free.
    std::size_t cellSlotCount() const noexcept { return cells_.size(); }
    // 1 occupied, 0 free (any index).
    std::uint8_t cellState(std::size_t index) const noexcept;
    // The occupied cell at `index`, nullptr when free.
    const MeasurementCell* cell(std::size_t index) const noexcept;

    // The hand-over of an archive read: drops records the project holds already (every record of
    // a series held whole; of a series held in part, those of positions it has), refuses
    // the whole batch when the rest would exceed 5000 cells, otherwise copies the rest in order
    // into the lowest free cells; when at least one was copied, sets the device identity, runs
    // rebuildSeries() and refreshViews() and marks the project modified.
    ImportResult importCells(std::span<const RecordView> records, std::uint8_t model, std::uint16_t serial);
    // The same hand-over with the cells moved in, not copied. The cells taken are left empty in
    // `cells`; on a refusal none is taken.
    ImportResult adoptCells(std::vector<std::unique_ptr<MeasurementCell>>& cells, std::uint8_t model,
                            std::uint16_t serial);

    // For loading a file: copies the records in order into the lowest free cells, with no key
    // check and no rebuild. Refuses the whole batch (returns false) beyond 5000 cells.
    bool placeCells(std::span<const RecordView> records);
    // The same, taking the cells themselves (each occupied from then on) instead of copying
    // their records.
    bool placeCells(std::vector<std::unique_ptr<MeasurementCell>>&& cells);

    // Frees every cell with `key` and every note with `key`. Does nothing when the project holds
    // no cell. Does not rebuild: callers deleting several series rebuild once at the end.
    void deleteSeriesByKey(std::uint32_t key);
    void deleteSeriesByKeys(std::span<const std::uint32_t> keys);

    // The deletion command: the series of result rows top..bottom (1-based, clipped to the list)
    // of `tab` are freed with their cells and notes, then rebuildSeries(), refreshViews() and the
    // project is marked modified; emits seriesDeleted(). Returns the number of rows deleted (0
    // when there was nothing).
    int deleteResultRows(ResultTab tab, int top, int bottom);

    // --- Undoing deletions ---------------------------------------------------------------------

    // Whether a deletion can be undone. Deletions are kept until the project is saved, emptied,
    // loaded or receives cells, since the freed places may then be taken.
    bool canUndoDeletion() const noexcept { return !undo_.empty(); }
    // Puts the series of the last deletion back, their cells and notes in their old places, then
    // rebuildSeries() and refreshViews(). The modified flag returns to what it was before that
    // deletion when the project did not change otherwise since, and is set otherwise; emits
    // seriesRestored(). Returns the number of series put back, 0 when there was nothing to undo.
    int undoDeletion();
    // Forgets every deletion; emits undoChanged() when there was one.
    void clearUndo();

    // The project's results or notes changed: marks the project modified (modifiedChanged() when
    // it was not).
    void markModified();

    // --- Series and lists ----------------------------------------------------------------------

    // Rebuilds the series from the cells (ascending key; each key's first cell in store order gives
    // the header), attaches notes by key and recomputes the statistics in the selected units.
    // The tab lists are stale until refreshViews(): listsBuilt() reads false in between.
    void rebuildSeries();

    // Rebuilds the six tab lists, sets listsBuilt, emits captionChanged() and viewsRefreshed().
    // It leaves the modified flag to the operation that changed the project.
    void refreshViews();

    std::uint16_t seriesCount() const noexcept { return std::uint16_t(series_.size()); }
    // What the project holds of each series: which records a read would add.
    KnownSeries knownSeries() const;
    // Series with fewer measurements than their records state (seriesIncomplete).
    int incompleteSeriesCount() const noexcept;
    std::span<const SeriesRecord> series() const noexcept { return series_; }
    bool listsBuilt() const noexcept { return listsBuilt_; }
    const TabList& tabList(ResultTab tab) const noexcept { return tabLists_[tabIndex(tab)]; }

    // Whether `tab` has series to show: lists built and the tab's list not empty.
    bool tabHasSeries(ResultTab tab) const noexcept;
    // The series of result row `row` (1-based) of `tab`; nullptr unless tabHasSeries and the row
    // lies in the list.
    const SeriesRecord* seriesAtRow(ResultTab tab, int row) const noexcept;
    int seriesIndexAtRow(ResultTab tab, int row) const noexcept; // -1 when none

    // Rows of the result table: the list's count + 1, at least 2.
    int resultRowCount(ResultTab tab) const noexcept;
    // Rows of the series grid for result row `row`: seriesSize (at most 10) + 1; 2 when the tab
    // has no series.
    int seriesGridRowCount(ResultTab tab, int row) const noexcept;

    // Selected units of strength, density and elastic modulus (settings, unit selectors).
    const UnitSelection& units() const noexcept { return units_; }
    // Selects unit `index` (0..2) of `quantity` (0..2) and converts every series into it;
    // emits unitsChanged() when the unit was another one. The unit is a setting of the program,
    // not part of the project file, so the modified flag stays. Returns false, changing nothing,
    // for an index or quantity outside those ranges.
    bool selectUnit(std::uint8_t quantity, int index);
    // Recomputes every series' statistics (and converts values) in the selected units.
    void recomputeSeriesStatistics();

    // --- Notes ---------------------------------------------------------------------------------

    std::uint16_t noteCount() const noexcept { return noteCount_; }
    // Note slots; slots past the end are free.
    std::span<const SeriesNote> notes() const noexcept { return notes_; }
    // The note in use at `index`, nullptr when free or out of range.
    const SeriesNote* note(int index) const noexcept;
    // The note of a series, nullptr when it has none in use.
    const SeriesNote* noteOfSeries(const SeriesRecord& series) const noexcept;

    // For loading a file: puts a note in use with `key` and `text` into the lowest free slot.
    // Refuses a text over 1000 characters or a full note table.
    bool placeNote(std::uint32_t key, QStringView text);

    // The note box of `tab`: the note text of result row `row`; empty when the tab has no series
    // or the series no note.
    QString noteText(ResultTab tab, int row) const;
    // Writes the note box's text into the note of result row `row`. A text other than the note's
    // is a change of the project: it marks the project modified and emits noteChanged(). Returns
    // false (nothing stored) when there is no such series or note, or the text exceeds 1000
    // characters.
    bool storeNote(ResultTab tab, int row, QStringView text);

    // --- Signal of the measurement on show -----------------------------------------------------

    std::uint16_t signalCell() const noexcept { return signalCell_; }
    // The measurement on show; none before a signal was selected or once its cell was freed.
    std::optional<RecordView> recordOnShow() const noexcept;
    // 21,090 samples; positions past the decoded sampleCount read 0.
    std::span<const std::uint16_t> signalSamples() const noexcept { return signalSamples_; }

    // The data part of showing a signal: the cell at `position` (1..10) of result row `tableRow`
    // of `tab` is decoded into signalSamples and becomes signalCell. Returns true when it did;
    // false when the tab has no series, the position holds no cell, the cell is already on show,
    // or the project's model stores no signals.
    bool selectSignal(ResultTab tab, int tableRow, int position);

    // --- Caption -------------------------------------------------------------------------------

    // "Ultrik-2.Ruririz - Device ULTRIK-2.2 №123, file Bridge" and its shorter forms.
    QString captionText(Language language) const;
    // Emits captionChanged(); windows read captionText() in their language.
    void updateCaption();

signals:
    // The project was emptied (New, before a load, another instrument's read).
    void viewsReset();
    // The tab lists were rebuilt: every table, grid and chart reads the project again.
    void viewsRefreshed();
    void captionChanged();
    // A deletion became undoable, or no deletion is undoable any more.
    void undoChanged();
    void modifiedChanged(bool modified);
    // The note of the series with `seriesKey` was given another text.
    void noteChanged(std::uint32_t seriesKey);
    // Quantity `quantity` (0..2) has another unit; every value of it was converted.
    void unitsChanged(std::uint8_t quantity);
    void seriesDeleted(int count);
    void seriesRestored(int count);
    void projectLoaded();
    void projectSaved();

private:
    std::size_t lowestFreeCell(std::size_t from) const noexcept;
    // Takes `cell` into the lowest free place from `from` on (a new one at the end); returns it.
    std::size_t placeInFreeCell(std::unique_ptr<MeasurementCell> cell, std::size_t from);
    void copyIntoFreeCells(std::span<const RecordView> records);
    void finishImport(const ImportResult& result, std::uint8_t model, std::uint16_t serial);
    void moveIntoFreeCells(std::span<std::unique_ptr<MeasurementCell>> cells);
    void freeCell(std::size_t index) noexcept;
    void trimFreeSlots() noexcept;
    void attachNotes();
    // What one deletion took away: cells and notes with the places they held.
    struct Deletion {
        std::vector<std::pair<std::size_t, std::unique_ptr<MeasurementCell>>> cells;
        std::vector<std::pair<std::size_t, SeriesNote>> notes;
        int seriesCount = 0;
        bool modifiedBefore = false;
        std::uint64_t changesBefore = 0;
        std::uint64_t changesAfter = 0;
    };
    // Frees the cells and notes of the `sorted` keys; with `undo`, keeps them there instead.
    void removeSeries(std::span<const std::uint32_t> sorted, Deletion* undo);
    // Sets the flag and announces a change of it.
    void setModified(bool modified);
    // The project belongs to `path` and is as that file holds it.
    void belongToFile(const QString& path);

    ProjectState work_;
    QString comment_;
    InstrumentId instrument_;
    std::uint16_t cellCount_ = 0;
    std::vector<std::unique_ptr<MeasurementCell>> cells_;
    std::vector<SeriesRecord> series_;
    bool listsBuilt_ = false;
    std::array<TabList, kResultTabCount> tabLists_;
    std::uint16_t noteCount_ = 0;
    std::vector<SeriesNote> notes_;
    std::uint16_t signalCell_ = kNoSignalCell;
    std::vector<std::uint16_t> signalSamples_;
    UnitSelection units_;
    // Bumped by every change that marks the project modified.
    std::uint64_t changes_ = 0;
    std::vector<Deletion> undo_;
};

} // namespace ultrik2
