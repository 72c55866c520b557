/*
 * Tests the popup's pure placement arithmetic against fixed screens, using table-driven cases that
 * expect exact rectangles. workingArea picks the screen under a point, or else the primary one,
 * and insets its available area. shownFrame places a frame of a given size beside a reference
 * point inside that area and reports whether it grows downward or upward. shownSize, resizedFrame
 * and refittedFrame then adjust size and position as the content changes or a screen disappears.
 */
#include "ui/PopupGeometry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace PopupGeometry;

namespace {

// A 1280 × 1024 screen with a 30-high panel at the top, and a second screen
// to its right.
const Screen left{QRectF(0, 0, 1280, 1024), QRectF(0, 30, 1280, 994)};
// The right screen has no panel, so its available area is the whole screen.
const Screen right{QRectF(1280, 0, 1920, 1080), QRectF(1280, 0, 1920, 1080)};
const QList<Screen> screens{left, right};

TEST(PopupGeometryTest, WorkingAreaIsTheInsetAvailableAreaOfTheScreenUnderThePoint)
{
    struct Case {
        const char *name;
        QList<Screen> screens;
        std::optional<qsizetype> primary;
        QPointF point;
        QRectF area;
    };
    // Each expected area is the available area inset by 12 on every side, so the left screen's (0,
    // 30, 1280, 994) gives (12, 42, 1256, 970). A point on no screen falls back to the primary
    // index, here 1. With no screens at all, the expected result is 1416 by 876 at (12, 12).
    const Case cases[] = {
        {"first screen", screens, 0, {100, 100}, {12, 42, 1256, 970}},
        {"second screen", screens, 0, {1500, 100}, {1292, 12, 1896, 1056}},
        {"nowhere: primary", screens, 1, {-500, -500}, {1292, 12, 1896, 1056}},
        {"no screen", {}, std::nullopt, {100, 100}, {12, 12, 1416, 876}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(workingArea(c.screens, c.primary, c.point), c.area);
    }
}

TEST(PopupGeometryTest, ShownFrameSitsBesideTheReferencePointInsideTheArea)
{
    const QRectF area{12, 42, 1256, 970}; // right 1268, bottom 1012
    const QSizeF size{324, 180};
    using enum Growth;
    struct Case {
        const char *name;
        std::optional<QRectF> anchor;
        QPointF pointer;
        bool centered;
        QSizeF size;
        QRectF frame;
        Growth growth = downward;
    };
    // These are traced against the area's right edge of 1268 and bottom of 1268's pair, 1012. At
    // the pointer, the frame starts 10 to the right and 6 below it. Below a selection it starts 10
    // right of the selection's left and 16 below its bottom, so (300, 400, 80, 20) gives (310,
    // 436). Centred gives x 640 - 162 = 478 and y 527 - 90 = 437. A selection ending at 816 puts
    // the frame's bottom exactly at 1012, but one ending at 817 would reach 1013, so the frame
    // goes above instead: 807 - 16 - 180 = 611.
    const Case cases[] = {
        {"at the pointer", std::nullopt, {100, 200}, false, size, {110, 206, 324, 180}},
        {"below the selection", QRectF(300, 400, 80, 20), {5, 5}, false, size, {310, 436, 324, 180}},
        {"centred", std::nullopt, {5, 5}, true, size, {478, 437, 324, 180}},
        {"centred near the bottom stays centred", std::nullopt, {5, 1000}, true, size, {478, 437, 324, 180}},
        {"right edge", QRectF(1200, 400, 40, 20), {5, 5}, false, size, {944, 436, 324, 180}},
        {"exactly room below", QRectF(300, 806, 40, 10), {5, 5}, false, size, {310, 832, 324, 180}},
        {"no room below: above the selection", QRectF(300, 990, 40, 15), {5, 5}, false, size,
         {310, 794, 324, 180}, upward},
        {"one pixel short below: above", QRectF(300, 807, 40, 10), {5, 5}, false, size, {310, 611, 324, 180},
         upward},
        {"no room below the pointer: above it", std::nullopt, {100, 1000}, false, size, {110, 814, 324, 180},
         upward},
        {"too tall for either side, more room below: below, pushed up", QRectF(300, 500, 40, 15), {5, 5}, false,
         {324, 700}, {310, 312, 324, 700}},
        {"too tall for either side, more room above: above, pushed down", QRectF(300, 600, 40, 15), {5, 5},
         false, {324, 700}, {310, 42, 324, 700}, upward},
        {"left and top edges", std::nullopt, {-50, -50}, false, size, {12, 42, 324, 180}},
        {"larger than the area: right and top", std::nullopt, {100, 200}, false, {1300, 2000},
         {-32, 42, 1300, 2000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With a 700 high frame neither side fits. For a selection at 500 there are 481 pixels
        // below and 442 above, so the frame goes below and is pushed up to 1012 - 700 = 312. At
        // 600 the larger room is above, and the top is clamped to 42. A frame wider than the area
        // keeps its right edge at 1268, so x becomes -32.
        const Placement placement = shownFrame(area, referencePoint(c.anchor, c.pointer),
                                               upperReference(c.anchor, c.pointer), c.size, c.centered);
        EXPECT_EQ(placement.frame, c.frame);
        EXPECT_EQ(placement.growth, c.growth);
        // The overlap check is skipped for the 700 high frames, which are pushed over the
        // selection.
        if (c.anchor && c.frame.height() < 400)
            EXPECT_FALSE(placement.frame.intersects(*c.anchor)) << "covers the selection";
    }
}

TEST(PopupGeometryTest, LoadingHeightOnlyWhenShownFromHidden)
{
    const QSizeF current{324, 260};
    // The height drops to 110, keeping the width, only when the first flag is set and the second
    // is clear. The other two cases keep the current size.
    EXPECT_EQ(shownSize(current, true, false), QSizeF(324, 110));
    EXPECT_EQ(shownSize(current, true, true), current);
    EXPECT_EQ(shownSize(current, false, false), current);
}

TEST(PopupGeometryTest, ResizeKeepsTheTopEdgeAndIgnoresSmallOrUnusableReports)
{
    const QRectF area{12, 12, 1256, 1000}; // bottom 1012
    const QRectF frame{100, 200, 324, 180};
    struct Case {
        const char *name;
        QRectF frame;
        double height;
        std::optional<QRectF> resized;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The height is rounded up, and a change of half a pixel or less against the current height
    // gives no resize, so 250.6 against 251 and 180.5 against 180 both give nullopt. A frame at
    // 900 growing to 300 would end at 1200, so it is moved up to 1012 - 300 = 712. A height of
    // 1200 is clamped to the area's 1000, with the frame at the area's top. NaN, infinite, zero
    // and negative heights give no resize.
    const Case cases[] = {
        {"grows downwards, rounded up", frame, 250.2, QRectF(100, 200, 324, 251)},
        {"then within half a pixel", QRectF(100, 200, 324, 251), 250.6, std::nullopt},
        {"exactly half a pixel", frame, 180.5, std::nullopt},
        {"shrinks", frame, 120, QRectF(100, 200, 324, 120)},
        {"pushed up by the bottom", QRectF(100, 900, 324, 100), 300, QRectF(100, 712, 324, 300)},
        {"taller than the area", frame, 1200, QRectF(100, 12, 324, 1000)},
        {"not a number", frame, nan, std::nullopt},
        {"infinite", frame, infinity, std::nullopt},
        {"zero", frame, 0, std::nullopt},
        {"negative", frame, -40, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resizedFrame(c.frame, c.height, area), c.resized);
    }
}

TEST(PopupGeometryTest, AWindowAboveTheSelectionGrowsUpwards)
{
    const QRectF area{12, 12, 1256, 1000}; // bottom 1012
    const QRectF frame{100, 700, 324, 110}; // bottom 810
    using enum Growth;
    // Growing upward keeps the bottom at 810, so 300.2 rounds to 301 and the top becomes 509. A
    // 900 high frame would start at -90, so it is stopped at the top, 12, and its bottom moves
    // instead.
    EXPECT_EQ(resizedFrame(frame, 300.2, area, upward), QRectF(100, 509, 324, 301));
    EXPECT_EQ(resizedFrame(frame, 80, area, upward), QRectF(100, 730, 324, 80));
    EXPECT_EQ(resizedFrame(frame, 900, area, upward), QRectF(100, 12, 324, 900)) << "stopped by the top";
    EXPECT_EQ(resizedFrame(frame, 110.4, area, upward), std::nullopt);
}

TEST(PopupGeometryTest, ReportOf1000OnAn800HighArea)
{
    const QRectF area{12, 12, 1256, 800};
    // The height is clamped to the area's 800, and the frame is placed at the area's top wherever
    // it started.
    EXPECT_EQ(resizedFrame(QRectF(100, 10, 324, 180), 1000, area), QRectF(100, 12, 324, 800));
    EXPECT_EQ(resizedFrame(QRectF(100, 300, 324, 180), 1000, area), QRectF(100, 12, 324, 800));
}

TEST(PopupGeometryTest, RefitMovesTheWindowOntoTheScreenItEndsUpOn)
{
    // The right screen was unplugged while the popup showed on it.
    const QRectF area = workingArea({left}, 0, {1500, 300});
    // The point lies on no remaining screen, so the area is the primary screen's (12, 42, 1256,
    // 970). A frame at x 1500 is pulled left to 1268 - 324 = 944, and one ending at 1140 is lifted
    // to 1012 - 240 = 772.
    EXPECT_EQ(refittedFrame(QRectF(1500, 300, 324, 240), area), QRectF(944, 300, 324, 240));
    EXPECT_EQ(refittedFrame(QRectF(1500, 900, 324, 240), area), QRectF(944, 772, 324, 240));
    // Still fits: unchanged.
    EXPECT_EQ(refittedFrame(QRectF(100, 300, 324, 240), area), QRectF(100, 300, 324, 240));
}

} // namespace
