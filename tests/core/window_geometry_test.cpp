// Fitting a window's rectangle into the screen's available area and centring it over its owner,
// on a 1024 x 768 screen whose task bar takes the bottom 40 pixels.

#include "core/common/WindowGeometry.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace ultrik2;

namespace {

const QRect kAvailable(0, 0, 1024, 728);

struct FitCase {
    const char* what;
    QRect rect;
    QRect expected;
};

TEST(WindowGeometry, FitIntoTheAvailableArea)
{
    const FitCase cases[] = {
        {"inside stays where it is", {100, 50, 600, 400}, {100, 50, 600, 400}},
        {"the default 1216 x 712 placement shrinks to the screen", {0, 0, 1216, 712}, {0, 0, 1024, 712}},
        {"too tall and too wide fills the area", {-20, -30, 1300, 900}, {0, 0, 1024, 728}},
        {"off the right and bottom edges moves back", {900, 600, 300, 200}, {724, 528, 300, 200}},
        {"off the left and top edges moves back", {-50, -10, 300, 200}, {0, 0, 300, 200}},
        {"stored on a screen that is gone comes back", {3000, 2000, 800, 600}, {224, 128, 800, 600}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fitInto(c.rect, kAvailable), c.expected);
    }
    // An offset screen: the area's own corner is the limit.
    EXPECT_EQ(fitInto({0, 0, 500, 300}, {1024, 40, 1280, 984}), QRect(1024, 40, 500, 300));
    // No screen known: nothing to fit into.
    EXPECT_EQ(fitInto({-5, -5, 10, 10}, QRect()), QRect(-5, -5, 10, 10));
}

TEST(WindowGeometry, CentredOverTheOwnerAndKeptOnTheScreen)
{
    const QRect graph(0, 0, 737, 397);
    const FitCase cases[] = {
        {"over a main window in the middle", {100, 100, 800, 500}, {131, 151, 737, 397}},
        {"odd differences truncate", {0, 0, 1000, 600}, {131, 101, 737, 397}},
        {"owner near the left edge: kept inside", {-300, 0, 400, 300}, {0, 0, 737, 397}},
        {"owner near the bottom right: kept inside", {800, 600, 400, 300}, {287, 331, 737, 397}},
        {"owner smaller than the window: truncated toward zero", {400, 300, 100, 100}, {82, 152, 737, 397}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(centredOver(graph, c.rect, kAvailable), c.expected);
    }
    // A window larger than the screen is shrunk as well as centred.
    EXPECT_EQ(centredOver({0, 0, 1216, 900}, {0, 0, 1024, 728}, kAvailable), QRect(0, 0, 1024, 728));
}

} // namespace
