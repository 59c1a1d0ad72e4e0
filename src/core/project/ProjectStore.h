#pragma once
// The open project: one ProjectDocument (cells, notes, comment, instrument) and what buildSeries
// derives from it (series, the six per-tab lists, statistics). What is on show of it (the units
// chosen, the measurement whose signal is shown) is the windows' ProjectView, not the store's.
//
// The store changes the document only in whole steps: import, deletion, undo, load (or any other
// whole document taken in), New, a note, a comment. Each step ends with a consistent document and
// its derived series before anything is announced. The store owns the project's rules: each step
// decides the modified flag itself and announces the change; windows, the report and the texts
// only listen and read.

#include "core/common/InstrumentId.h"
#include "core/common/Texts.h"
#include "core/project/KnownSeries.h"
#include "core/project/MeasurementRecord.h"
#include "core/project/ProjectDocument.h"
#include "core/project/ProjectState.h"
#include "core/project/SeriesBuilding.h"
#include "core/project/SeriesDeletion.h"
#include "core/project/SeriesRecord.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace ultrik2 {

struct ImportResult {
    bool refused = false;    // the project would exceed 5000 cells; nothing was changed
    std::size_t copied = 0;  // cells added to the project
    std::size_t dropped = 0; // cells the project held already (see KnownSeries)
};

class ProjectStore : public QObject {
    Q_OBJECT
public:
    explicit ProjectStore(QObject* parent = nullptr);
    ~ProjectStore() override;

    // --- Whole project -------------------------------------------------------------------------

    // The document as it stands.
    const ProjectDocument& document() const noexcept { return document_; }

    // Empties the project: identity, cells, series, lists, notes, comment; clears the modified
    // and has-file flags and the undo history. Emits projectReplaced() and captionChanged().
    void resetStore();

    // Takes `document` as the open project in one step: the old one is dropped whole, the series
    // are built, the undo history is cleared and the project is unchanged. With a path the
    // project belongs to that file (a load) and projectLoaded() is emitted; without one it has
    // no file. Emits projectReplaced(), seriesRebuilt() and captionChanged().
    void openDocument(ProjectDocument document);
    void loadDocument(ProjectDocument document, const QString& path);

    // The project was written to `path`: it belongs to that file and is unchanged, and earlier
    // deletions can no longer be undone. Emits projectSaved().
    void markSaved(const QString& path);

    ProjectState& projectState() noexcept { return work_; }
    const ProjectState& projectState() const noexcept { return work_; }

    // The project comment (description tab), at most 2000 characters; a longer text is refused.
    const QString& comment() const noexcept { return document_.comment(); }
    bool setComment(QStringView text);

    // --- Device identity -----------------------------------------------------------------------

    const InstrumentId& instrument() const noexcept { return document_.instrument(); }
    std::uint8_t deviceModel() const noexcept { return instrument().model; }
    std::uint16_t deviceSerial() const noexcept { return instrument().serial; }
    // Whether the project holds cells, and they came from `id`: a read from that instrument adds
    // to them.
    bool holdsCellsOf(const InstrumentId& id) const noexcept { return cellCount() != 0 && instrument() == id; }
    // Whether the project holds cells of an instrument other than `id`: a read from `id` starts a
    // new project. The one answer for the windows and the command-line tool.
    bool holdsCellsOfAnother(const InstrumentId& id) const noexcept { return cellCount() != 0 && instrument() != id; }
    // Charts, chart buttons and gain labels are shown only for the model that stores signals.
    bool showsSignals() const noexcept { return instrument().storesSignals(); }

    // --- Cells ---------------------------------------------------------------------------------

    std::uint16_t cellCount() const noexcept { return document_.cellCount(); }
    // Indices 0..cellSlotCount()-1 may be occupied; every index from cellSlotCount() on is free.
    std::size_t cellSlotCount() const noexcept { return document_.cellSlots().size(); }
    // 1 occupied, 0 free (any index).
    std::uint8_t cellState(std::size_t index) const noexcept { return cell(index) ? 1 : 0; }
    // The occupied cell at `index`, nullptr when free.
    const MeasurementCell* cell(std::size_t index) const noexcept { return document_.cell(index); }

    // The hand-over of an archive read: drops records the project holds already (every record of
    // a series held whole; of a series held in part, those of positions it has), refuses
    // the whole batch when the rest would exceed 5000 cells, otherwise copies the rest in order
    // into the lowest free cells; when at least one was copied, sets the device identity,
    // rebuilds the series, marks the project modified and emits seriesRebuilt().
    ImportResult importCells(std::span<const RecordView> records, InstrumentId instrument);
    // The same hand-over with the cells moved in, not copied. The cells taken are left empty in
    // `cells`; on a refusal none is taken.
    ImportResult adoptCells(std::vector<std::unique_ptr<MeasurementCell>>& cells, InstrumentId instrument);

    // The deletion command: the series of result rows top..bottom (1-based, clipped to the list)
    // of `tab` are freed with their cells and notes, the series rebuilt and the project marked
    // modified; emits seriesDeleted(). Returns the number of rows deleted (0 when there was
    // nothing).
    int deleteResultRows(ResultTab tab, int top, int bottom);

    // --- Undoing deletions ---------------------------------------------------------------------

    // Whether a deletion can be undone. Deletions are kept until the project is saved, emptied,
    // loaded or receives cells, since the freed places may then be taken.
    bool canUndoDeletion() const noexcept { return !undo_.empty(); }
    // Puts the series of the last deletion back, their cells and notes in their old places, and
    // rebuilds the series. The modified flag returns to what it was before that deletion when
    // the project did not change otherwise since, and is set otherwise; emits seriesRestored().
    // Returns the number of series put back, 0 when there was nothing to undo.
    int undoDeletion();

    // The project's results or notes changed: marks the project modified (modifiedChanged() when
    // it was not).
    void markModified();

    // --- Series and lists ----------------------------------------------------------------------

    std::uint16_t seriesCount() const noexcept { return std::uint16_t(derived_.series.size()); }
    // What the project holds of each series: which records a read would add.
    KnownSeries knownSeries() const;
    // Series with fewer measurements than their records state (seriesIncomplete).
    int incompleteSeriesCount() const noexcept;
    std::span<const SeriesRecord> series() const noexcept { return derived_.series; }
    // False only after New: an empty project has no lists.
    bool listsBuilt() const noexcept { return listsBuilt_; }
    const TabList& tabList(ResultTab tab) const noexcept { return derived_.tabLists[tabIndex(tab)]; }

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

    // The units the series' values and figures are in (strength, density, elastic modulus).
    const UnitSelection& seriesUnits() const noexcept { return seriesUnits_; }
    // Converts every series into `units` and builds every later one in them. Whoever chose the
    // units announces the choice (ProjectView); the project itself is unchanged, so the modified
    // flag stays and nothing is emitted.
    void setSeriesUnits(const UnitSelection& units) noexcept;

    // --- Notes ---------------------------------------------------------------------------------

    std::uint16_t noteCount() const noexcept { return document_.noteCount(); }
    // Note slots; slots past the end are free.
    std::span<const SeriesNote> notes() const noexcept { return document_.notes(); }
    // The note in use at `index`, nullptr when free or out of range.
    const SeriesNote* note(int index) const noexcept { return document_.note(index); }
    // The note of a series, nullptr when it has none in use.
    const SeriesNote* noteOfSeries(const SeriesRecord& series) const noexcept { return note(series.noteIndex); }

    // The note box of `tab`: the note text of result row `row`; empty when the tab has no series
    // or the series no note.
    QString noteText(ResultTab tab, int row) const;
    // Writes the note box's text into the note of result row `row`. A text other than the note's
    // is a change of the project: it marks the project modified and emits noteChanged(). Returns
    // false (nothing stored) when there is no such series or note, or the text exceeds 1000
    // characters.
    bool storeNote(ResultTab tab, int row, QStringView text);

signals:
    // The project was emptied or replaced (New, a load, another instrument's read). Emitted
    // before the new document's series are built, so their units may still be chosen.
    void projectReplaced();
    // The series were rebuilt: every table, grid and chart reads the project again.
    void seriesRebuilt();
    // What the caption names changed: the device, whether the project holds cells, its file.
    void captionChanged();
    // A deletion became undoable, or no deletion is undoable any more.
    void undoChanged();
    void modifiedChanged(bool modified);
    // The note of the series with `seriesKey` was given another text.
    void noteChanged(std::uint32_t seriesKey);
    void seriesDeleted(int count);
    void seriesRestored(int count);
    void projectLoaded();
    void projectSaved();

private:
    // What an undoable deletion keeps besides the cells and notes its command owns.
    struct UndoEntry {
        SeriesDeletion deletion;
        bool modifiedBefore = false;
        std::uint64_t changesBefore = 0;
        std::uint64_t changesAfter = 0;
    };

    ImportResult finishImport(ImportResult result, InstrumentId instrument);
    // Builds the series and lists from the document and attaches the notes.
    void derive();
    // Forgets every deletion; emits undoChanged() when there was one.
    void clearUndo();
    // Sets the flag and announces a change of it.
    void setModified(bool modified);
    // The project belongs to `path` and is as that file holds it.
    void belongToFile(const QString& path);

    ProjectState work_;
    ProjectDocument document_;
    SeriesSet derived_;
    bool listsBuilt_ = false;
    UnitSelection seriesUnits_;
    // Bumped by every change that marks the project modified.
    std::uint64_t changes_ = 0;
    std::vector<UndoEntry> undo_;
};

} // namespace ultrik2
