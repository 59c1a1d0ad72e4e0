/*
 * Acts as an undo command for deleting series. The constructor moves every cell and note whose
 * series key is in a sorted key list out of the document, recording the index each one had. undo
 * hands them back in that same order and leaves the command empty.
 */
#include "core/project/SeriesDeletion.h"

#include <algorithm>

namespace ultrik2 {

SeriesDeletion::SeriesDeletion(ProjectDocument& document, std::span<const std::uint32_t> sorted, int seriesCount)
    : seriesCount_(seriesCount)
{
    // binary_search only gives correct answers if `sorted` is ascending.
    const auto doomed = [&](std::uint32_t k) { return std::binary_search(sorted.begin(), sorted.end(), k); };
    const auto held = document.cellSlots();
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (held[i] && doomed(RecordView(held[i]->record).seriesKey()))
            cells_.emplace_back(i, document.takeCell(i)); // the cell itself moves, nothing is copied
    }
    const auto notes = document.notes();
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].used && doomed(notes[i].seriesKey))
            notes_.emplace_back(i, document.takeNote(i));
    }
    // Runs after every cell and note has been taken, so the indices recorded above are those from
    // before trimming.
    document.trimFreeSlots();
}

void SeriesDeletion::undo(ProjectDocument& document)
{
    for (auto& [index, cell] : cells_)
        document.putCellBack(index, std::move(cell));
    for (auto& [index, note] : notes_)
        document.putNoteBack(index, std::move(note));
    // With both lists cleared, a second undo puts nothing back.
    cells_.clear();
    notes_.clear();
}

bool SeriesDeletion::tookCell(std::size_t index) const noexcept
{
    // Linear scan over the taken cells.
    return std::any_of(cells_.begin(), cells_.end(), [index](const auto& c) { return c.first == index; });
}

} // namespace ultrik2
