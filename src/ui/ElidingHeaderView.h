#pragma once
// A table header whose captions end in an ellipsis when their column is too narrow for them, as
// the cells below do.

#include <QHeaderView>

namespace ultrik2 {

class ElidingHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit ElidingHeaderView(QWidget* parent = nullptr);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    bool viewportEvent(QEvent* event) override;
};

} // namespace ultrik2
