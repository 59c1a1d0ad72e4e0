#pragma once
// The project as a value: the measurement cells in their places, one note per series, the project
// comment and the instrument the cells came from. Everything else the project shows (series, tab
// lists, statistics) is derived from it by buildSeries. A load builds a whole document before the
// open project is touched; the store then takes it in one step.
//
// Cells are allocated one by one and released when freed, so an empty project is small; a cell
// keeps its index for as long as it is occupied, because series entries refer to cells by index.
// New cells go to the lowest-numbered free index, new notes to the lowest free note.

#include "core/common/InstrumentId.h"
#include "core/project/MeasurementRecord.h"
#include "core/project/SeriesRecord.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ultrik2 {

class ProjectDocument {
public:
    ProjectDocument() = default;
    ProjectDocument(ProjectDocument&&) noexcept = default;
    ProjectDocument& operator=(ProjectDocument&&) noexcept = default;
    ProjectDocument(const ProjectDocument&) = delete;
    ProjectDocument& operator=(const ProjectDocument&) = delete;

    // --- Identity and comment ------------------------------------------------------------------

    const InstrumentId& instrument() const noexcept { return instrument_; }
    // Any model byte other than 0 is the second model and is kept as 1.
    void setInstrument(std::uint8_t model, std::uint16_t serial) noexcept
    {
        instrument_ = InstrumentId::fromModelByte(model, serial);
    }
    void setInstrument(InstrumentId instrument) noexcept { instrument_ = instrument; }

    // At most 2000 characters; a longer text is refused.
    const QString& comment() const noexcept { return comment_; }
    bool setComment(QStringView text);

    // --- Cells ---------------------------------------------------------------------------------

    std::uint16_t cellCount() const noexcept { return cellCount_; }
    // Index i is cell i, null when free; every index from the end on is free.
    std::span<const std::unique_ptr<MeasurementCell>> cellSlots() const noexcept { return cells_; }
    // The occupied cell at `index`, nullptr when free.
    const MeasurementCell* cell(std::size_t index) const noexcept
    {
        return index < cells_.size() ? cells_[index].get() : nullptr;
    }

    // Copies the records, or takes the cells, in order into the lowest free cells, each occupied
    // from then on. Refuses the whole batch (returns false, nothing taken) beyond 5000 cells;
    // null entries of `cells` are skipped.
    bool placeCells(std::span<const RecordView> records);
    bool placeCells(std::span<std::unique_ptr<MeasurementCell>> cells);

    // Takes cell `index` out of the document; null when it was free.
    std::unique_ptr<MeasurementCell> takeCell(std::size_t index) noexcept;
    // Puts a cell taken earlier back at `index`, or at the lowest free index when that one was
    // taken meanwhile.
    void putCellBack(std::size_t index, std::unique_ptr<MeasurementCell> cell);

    // --- Notes ---------------------------------------------------------------------------------

    std::uint16_t noteCount() const noexcept { return noteCount_; }
    // Note slots; slots past the end are free.
    std::span<const SeriesNote> notes() const noexcept { return notes_; }
    // The note in use at `index`, nullptr when free or out of range.
    const SeriesNote* note(int index) const noexcept;

    // Puts a note in use with `key` and `text` into the lowest free slot. Refuses a text over
    // 1000 characters or a full note table.
    bool placeNote(std::uint32_t key, QStringView text);
    // Gives the note in use at `index` another text (at most 1000 characters).
    void setNoteText(int index, QStringView text);
    // Takes the note at `index` out; the slot becomes free.
    SeriesNote takeNote(std::size_t index) noexcept;
    // Puts a note taken earlier back at `index`, or into the lowest free slot when that one was
    // taken meanwhile.
    void putNoteBack(std::size_t index, SeriesNote note);

    // Gives every series its note by key: the lowest note in use with the series' key, otherwise
    // a new empty note in the lowest free slot; -1 when the note table is full.
    void attachNotes(std::span<SeriesRecord> series);

    // Drops free slots at the end of the cells and the notes.
    void trimFreeSlots() noexcept;

private:
    std::size_t lowestFreeCell(std::size_t from) const noexcept;

    InstrumentId instrument_;
    QString comment_;
    std::uint16_t cellCount_ = 0;
    std::vector<std::unique_ptr<MeasurementCell>> cells_;
    std::uint16_t noteCount_ = 0;
    std::vector<SeriesNote> notes_;
};

} // namespace ultrik2
