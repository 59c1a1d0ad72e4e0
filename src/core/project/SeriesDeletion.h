#pragma once
// The deletion of series as an undoable command: running it takes the cells and notes of the
// series out of the document and the command owns them from then on; undoing puts them back in
// the places they had. Nothing else of the project is kept.

#include "core/project/ProjectDocument.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace ultrik2 {

class SeriesDeletion {
public:
    // Takes every cell and every note with one of the `sorted` keys out of `document`.
    SeriesDeletion(ProjectDocument& document, std::span<const std::uint32_t> sorted, int seriesCount);

    // Puts what was taken back into `document`; each cell and note at its old index unless that
    // was taken meanwhile, then at the lowest free one. The command is empty afterwards.
    void undo(ProjectDocument& document);

    int seriesCount() const noexcept { return seriesCount_; }
    // Whether one of the cells taken had index `index`.
    bool tookCell(std::size_t index) const noexcept;

private:
    std::vector<std::pair<std::size_t, std::unique_ptr<MeasurementCell>>> cells_;
    std::vector<std::pair<std::size_t, SeriesNote>> notes_;
    int seriesCount_ = 0;
};

} // namespace ultrik2
