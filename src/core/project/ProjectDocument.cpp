/*
 * Keeps the project's cells and notes in slot vectors, where a null pointer or an unused note
 * marks a free slot, and cellCount_ and noteCount_ count the occupied slots. Placing fills the
 * lowest free slot and appends only when no gap is left. The take and putBack pairs free a slot
 * and later restore it at the same index, so indices held elsewhere stay valid. attachNotes links
 * series to notes by key, and trimFreeSlots drops free slots from the tail.
 */
#include "core/project/ProjectDocument.h"

#include <algorithm>
#include <utility>

namespace ultrik2 {

bool ProjectDocument::setComment(QStringView text)
{
    // QStringView::size counts UTF-16 code units, so the limit applies to those; a refused text
    // leaves the old comment in place.
    if (std::size_t(text.size()) > kCommentMaxChars)
        return false;
    comment_ = text.toString();
    return true;
}

std::size_t ProjectDocument::lowestFreeCell(std::size_t from) const noexcept
{
    // Returns cells_.size() when no slot from `from` onward is free, which callers take as the
    // signal to append.
    while (from < cells_.size() && cells_[from])
        ++from;
    return from;
}

bool ProjectDocument::placeCells(std::span<const RecordView> records)
{
    // This early check refuses the batch before any cell is allocated; for example, 4998 cells
    // plus 3 records is refused here.
    if (cellCount_ + records.size() > kStoreCellCapacity)
        return false;
    std::vector<std::unique_ptr<MeasurementCell>> cells;
    cells.reserve(records.size());
    for (const RecordView& r : records) {
        // The copy fills every byte, so the record is not cleared first.
        auto& c = cells.emplace_back(std::make_unique<MeasurementCell>(kForOverwrite));
        std::copy(r.bytes().begin(), r.bytes().end(), c->record.bytes.begin());
    }
    // The other overload repeats the capacity check and moves the freshly filled cells into their
    // slots.
    return placeCells(cells);
}

bool ProjectDocument::placeCells(std::span<std::unique_ptr<MeasurementCell>> cells)
{
    // Only non-null entries count, so null entries neither use capacity nor get placed.
    const auto count =
        std::size_t(std::count_if(cells.begin(), cells.end(), [](const auto& c) { return c != nullptr; }));
    if (cellCount_ + count > kStoreCellCapacity)
        return false;
    // Free slots are taken in ascending order, so one forward walk finds each lowest free cell;
    // with no gap at all the walk starts at the end.
    std::size_t slot = cellCount_ == cells_.size() ? cells_.size() : 0;
    for (std::unique_ptr<MeasurementCell>& c : cells) {
        if (!c)
            continue;
        // The walk goes on from the last slot filled, which is now occupied. For example, with [A,
        // null, B, null] and X, Y, Z to place, X goes to 1 and Y to 3, and Z is appended at 4.
        slot = lowestFreeCell(slot);
        // State 1 marks the cell occupied; the project writer saves only cells in this state.
        c->state = 1;
        if (slot == cells_.size())
            cells_.push_back(std::move(c));
        else
            cells_[slot] = std::move(c);
        // The capacity check above keeps this 16-bit count from overflowing.
        ++cellCount_;
    }
    return true;
}

std::unique_ptr<MeasurementCell> ProjectDocument::takeCell(std::size_t index) noexcept
{
    // A free or out-of-range index returns null and leaves the count unchanged.
    if (index >= cells_.size() || !cells_[index])
        return nullptr;
    --cellCount_;
    // The slot is left null but the vector keeps its length, so no other cell changes index.
    return std::move(cells_[index]);
}

void ProjectDocument::putCellBack(std::size_t index, std::unique_ptr<MeasurementCell> cell)
{
    // Back at the index it had, which keeps the store order (and with it the header each series
    // takes from its first cell), unless something else took it meanwhile.
    const std::size_t slot = index < cells_.size() && cells_[index] ? lowestFreeCell(0) : index;
    // An index past the end, for example after trimFreeSlots, grows the vector: with size 3 and
    // index 5, slots 3 and 4 become free nulls.
    if (slot >= cells_.size())
        cells_.resize(slot + 1);
    cells_[slot] = std::move(cell);
    ++cellCount_;
}

const SeriesNote* ProjectDocument::note(int index) const noexcept
{
    if (index < 0 || std::size_t(index) >= notes_.size() || !notes_[std::size_t(index)].used)
        return nullptr;
    return &notes_[std::size_t(index)];
}

bool ProjectDocument::placeNote(std::uint32_t key, QStringView text)
{
    if (std::size_t(text.size()) > kNoteMaxChars)
        return false;
    // As with cells, the scan starts at the end when there is no gap.
    std::size_t slot = noteCount_ == notes_.size() ? notes_.size() : 0;
    while (slot < notes_.size() && notes_[slot].used)
        ++slot;
    if (slot == notes_.size()) {
        // Capacity is checked only when appending, since reusing a gap cannot grow the table.
        if (notes_.size() >= kStoreNoteCapacity)
            return false;
        notes_.emplace_back();
    }
    SeriesNote& n = notes_[slot];
    n.used = 1;
    n.seriesKey = key;
    n.text = text.toString();
    ++noteCount_;
    return true;
}

void ProjectDocument::setNoteText(int index, QStringView text)
{
    notes_[std::size_t(index)].text = text.toString();
}

SeriesNote ProjectDocument::takeNote(std::size_t index) noexcept
{
    SeriesNote taken = std::move(notes_[index]);
    // The slot is reset to a value-initialised note, so no moved-from text lingers.
    notes_[index] = SeriesNote{};
    --noteCount_;
    return taken;
}

void ProjectDocument::putNoteBack(std::size_t index, SeriesNote note)
{
    std::size_t slot = index;
    // The slot is still in use, so the note falls back to the lowest free slot, as putCellBack
    // does.
    if (slot < notes_.size() && notes_[slot].used) {
        slot = 0;
        while (slot < notes_.size() && notes_[slot].used)
            ++slot;
    }
    if (slot >= notes_.size())
        notes_.resize(slot + 1);
    notes_[slot] = std::move(note);
    ++noteCount_;
}

void ProjectDocument::attachNotes(std::span<SeriesRecord> series)
{
    // Lowest note index in use per key.
    std::vector<std::pair<std::uint32_t, std::int16_t>> byKey;
    byKey.reserve(noteCount_);
    for (std::size_t i = 0; i < notes_.size(); ++i)
        if (notes_[i].used)
            byKey.emplace_back(notes_[i].seriesKey, std::int16_t(i));
    // Sorting orders the pairs by key, then by index, so looking up (key, -1) lands on the lowest
    // index for that key. For example, notes 3 and 1 with key 7 become (7,1),(7,3), and the lookup
    // finds 1.
    std::sort(byKey.begin(), byKey.end());

    // This cursor carries over between series because slots only fill during this loop, so no
    // earlier slot can become free again.
    std::size_t freeSlot = 0;
    for (SeriesRecord& s : series) {
        const auto it = std::lower_bound(byKey.begin(), byKey.end(), std::pair(s.seriesKey, std::int16_t(-1)));
        if (it != byKey.end() && it->first == s.seriesKey) {
            s.noteIndex = it->second;
            continue;
        }
        while (freeSlot < notes_.size() && notes_[freeSlot].used)
            ++freeSlot;
        if (freeSlot == notes_.size()) {
            if (notes_.size() >= kStoreNoteCapacity) {
                // The note table is full, so the series gets no note.
                s.noteIndex = -1;
                continue;
            }
            notes_.emplace_back();
        }
        SeriesNote& n = notes_[freeSlot];
        n.used = 1;
        n.seriesKey = s.seriesKey;
        n.text.clear();
        ++noteCount_;
        s.noteIndex = std::int16_t(freeSlot);
    }
}

void ProjectDocument::trimFreeSlots() noexcept
{
    // Only trailing free slots are removed; gaps inside stay so that occupied indices do not move.
    while (!cells_.empty() && !cells_.back())
        cells_.pop_back();
    while (!notes_.empty() && !notes_.back().used)
        notes_.pop_back();
}

} // namespace ultrik2
