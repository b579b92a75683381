#include <gtest/gtest.h>

#include "system_fixture.h"

namespace nubrix {
namespace {

using EditLoopTest = SystemFixture;

TEST_F(EditLoopTest, StartShowsTheFrameTheCanvasTheCursorAndTheStatusLine) {
    EXPECT_EQ(run(""), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(count(2), 2 * 98 + 2 * 64);   // the inner ring
    EXPECT_EQ(count(1), 2 * 100 + 2 * 66);  // the outer ring
    EXPECT_EQ(pixel(112, 68), 3);
    EXPECT_EQ(count(3, 112, 68, 207, 131), 1);
    EXPECT_EQ(row(18, 15, 26), "     ( 0/ 0)");
}

TEST_F(EditLoopTest, MovesToggleAndStopAtTheCanvasEdges) {
    EXPECT_EQ(run("MMM M"), 0);
    EXPECT_EQ(canvas(3, 0), 1);
    EXPECT_EQ(canvas(4, 0), 3);
    EXPECT_EQ(count(1, 112, 68, 207, 131), 1);
    EXPECT_EQ(row(18, 20, 26), "( 4/ 0)");
}

TEST_F(EditLoopTest, MovesStopAtTheCanvasEdges) {
    run("hkHK");
    EXPECT_EQ(row(18, 20, 26), "( 0/ 0)");
    EXPECT_EQ(pixel(112, 68), 3);
    keyboard.type(std::string(120, 'm') + std::string(100, 'p'));
    run();
    EXPECT_EQ(row(18, 20, 26), "(95/63)");
    EXPECT_EQ(canvas(95, 63), 3);
}

TEST_F(EditLoopTest, ArrowKeysMoveLikeTheirLetters) {
    for (const std::uint8_t scan : {80, 80, 77, 77, 77, 72, 75}) keyboard.press(scan);
    run();
    EXPECT_EQ(row(18, 20, 26), "( 2/ 1)");
}

TEST_F(EditLoopTest, ThePenDrawsAlongThePath) {
    run("\rMM");
    EXPECT_EQ(canvas(0, 0), 1);
    EXPECT_EQ(canvas(1, 0), 1);
    EXPECT_EQ(canvas(2, 0), 3);
    EXPECT_EQ(row(18, 15, 17), "PEN");
    run("\r\rMM");  // twice: off again, after lighting the pixel where it was switched on
    EXPECT_EQ(canvas(0, 0), 1);
    EXPECT_EQ(count(1, 112, 68, 207, 131), 1);
    EXPECT_EQ(row(18, 15, 17), "   ");
}

TEST_F(EditLoopTest, ExtendedKeysActThroughTheirScanCodes) {
    keyboard.press(32);     // Alt+D: a blank, toggles
    keyboard.press(109);    // Alt+F6: "m", moves right
    keyboard.press(27);     // Alt+]: dropped
    keyboard.type("\x03");  // Ctrl+C: nothing
    run();
    EXPECT_EQ(canvas(0, 0), 1);
    EXPECT_EQ(canvas(1, 0), 3);
    EXPECT_EQ(count(1, 112, 68, 207, 131), 1);
}

TEST_F(EditLoopTest, FillStaysInsideAClosedShape) {
    // A 3 x 3 ring of lit pixels from canvas (10, 10), then the cursor into its middle.
    std::string keys(10, 'M');
    keys += std::string(10, 'P');
    keys += "\rMMPPKKHH\r";  // the pen draws the ring, the last turn leaves it on (10, 10)
    keys += "MPF";           // into the middle, fill
    keys += "MM";            // move away so the cursor does not hide the result
    run(keys);
    EXPECT_EQ(count(1, 112, 68, 207, 131), 9);
    EXPECT_EQ(canvas(11, 11), 1);
}

TEST_F(EditLoopTest, FillFromTheEdgeLeavesTheFramesAlone) {
    run("PPPPMMMMF");
    EXPECT_EQ(count(2), 2 * 98 + 2 * 64);
    EXPECT_EQ(count(0, 112, 68, 207, 131), 0);
    EXPECT_EQ(pixel(116, 72), 3);  // the cursor, drawn again after the fill
}

TEST_F(EditLoopTest, FillWithThePenOnFillsNothing) {
    run("\rF");
    EXPECT_EQ(count(1, 112, 68, 207, 131), 0);  // the cursor covers the only lit pixel
    EXPECT_EQ(canvas(0, 0), 3);
}

}  // namespace
}  // namespace nubrix
