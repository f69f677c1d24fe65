/*
 * Checks a scroll bar on its own, without an owning window: its offset range, its step buttons and
 * its slider. Instead of posting events, the tests call the bar's mouse methods directly and read
 * what they return, which tells whether the bar used the input. The pointer has to be moved onto a
 * button before a press, since the press takes no position. The order is borders first, then
 * range, then offset, as the offset is held within the range.
 */
#include "graphics/interface/DebugScrollBar.h"

#include "graphics/interface/InterfaceFixture.h"

#include <cmath>

namespace {

// The three buttons are 9 sprite pixels square: 18.37 px at 1920 px wide.
class DebugScrollBarTest : public InterfaceFixture {
protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        bar = std::make_unique<DebugScrollBar>(interface.get());
        // Measured from the bar, not written as a number, so the expected positions follow the
        // button size at this screen width.
        h = bar->getUpButton().getSize().y;
    }
    void TearDown() override {
        // The bar was built on the interface's raw pointer, so it goes before the base fixture
        // destroys the interface.
        bar.reset();
        InterfaceFixture::TearDown();
    }
    // The bar from topY down to 0 at x 500, with a slider travel of `travel` px.
    void placeWithTravel(double travel) { bar->setBorders(500, travel + 3 * h, 0); }
    // Pointer onto the centre of a button.
    bool pointAt(const MenuSpriteButton& button) {
        // Rounding shifts the point by at most half a pixel, well inside a button of about 18 px.
        const auto c = button.getCenter();
        return bar->processMouseMove(static_cast<int32_t>(std::lround(c.x)), static_cast<int32_t>(std::lround(c.y)));
    }

    std::unique_ptr<DebugScrollBar> bar;
    double h = 0;
};

TEST_F(DebugScrollBarTest, OffsetStaysInRangeForListsShorterAndLongerThanTheView) {
    placeWithTravel(100);
    bar->setRange(20, 4);
    bar->setOffset(9);
    // The largest offset drops from 20 - 4 = 16 to 10 - 4 = 6, and the stored 9 is pulled down
    // with it.
    bar->setRange(10, 4);
    EXPECT_EQ(bar->getOffset(), 6);
    EXPECT_EQ(bar->getMaxOffset(), 6);
    bar->setOffset(-3);
    EXPECT_EQ(bar->getOffset(), 0);
    bar->setOffset(1000);
    EXPECT_EQ(bar->getOffset(), 6);
    // With fewer entries than the view holds, 3 - 5 = -2 would be negative; the largest offset is
    // kept at 0.
    bar->setRange(3, 5);
    EXPECT_EQ(bar->getOffset(), 0);
    EXPECT_EQ(bar->getMaxOffset(), 0);
    // The slider cannot be dragged while the whole list shows.
    ASSERT_TRUE(pointAt(bar->getDragButton()));
    EXPECT_FALSE(bar->processMousePress());
    EXPECT_FALSE(bar->isDragging());
}

TEST_F(DebugScrollBarTest, SliderTouchesTheUpButtonAtZeroAndTheDownButtonAtTheEnd) {
    placeWithTravel(100);
    bar->setRange(20, 5);
    const double top = 100 + 3 * h;
    // One h for the up button above the slider, and half an h down to the slider's own centre.
    EXPECT_NEAR(bar->getDragButton().getCenter().y, top - h - h / 2, 1e-9);
    bar->setOffset(15);
    EXPECT_NEAR(bar->getDragButton().getCenter().y - h / 2, bar->getDownButton().getCenter().y + h / 2, 1e-9);
}

TEST_F(DebugScrollBarTest, AButtonStepsOnlyWhenReleasedStillOnIt) {
    placeWithTravel(100);
    bar->setRange(20, 5);
    bar->setOffset(5);
    ASSERT_TRUE(pointAt(bar->getUpButton()));
    EXPECT_TRUE(bar->processMousePress());
    EXPECT_EQ(bar->getOffset(), 5) << "a press only shows the button pressed";
    EXPECT_TRUE(bar->processMouseRelease());
    EXPECT_EQ(bar->getOffset(), 4);
    ASSERT_TRUE(pointAt(bar->getDownButton()));
    bar->processMousePress();
    // The release no longer counts as the bar's own and steps nothing, but it still clears the
    // button's pressed look.
    bar->processMouseMove(100, 100); // off the bar
    EXPECT_FALSE(bar->processMouseRelease());
    EXPECT_EQ(bar->getOffset(), 4);
    EXPECT_FALSE(bar->getDownButton().isPressed());
    bar->setOffset(0);
    pointAt(bar->getUpButton());
    bar->processMousePress();
    bar->processMouseRelease();
    EXPECT_EQ(bar->getOffset(), 0) << "no step above the first entry";
}

TEST_F(DebugScrollBarTest, DraggingTheSliderScrollsProportionallyRoundingHalvesAway) {
    placeWithTravel(100);
    bar->setRange(25, 5); // largest offset 20
    bar->setOffset(5);
    ASSERT_TRUE(pointAt(bar->getDragButton()));
    const int32_t startY = static_cast<int32_t>(std::lround(bar->getDragButton().getCenter().y));
    const int32_t x = static_cast<int32_t>(std::lround(bar->getDragButton().getCenter().x));
    ASSERT_TRUE(bar->processMousePress());
    EXPECT_TRUE(bar->getDragButton().isPressed());
    // 100 px of travel over 20 offsets makes 5 px each. Both moves are measured from the press at
    // offset 5: 12 px give 7.4 and 13 px give 7.6. Adding up from the rounded 7 would not reach 8.
    bar->processMouseMove(x, startY - 12);
    EXPECT_EQ(bar->getOffset(), 7); // 5 + 2.4
    bar->processMouseMove(x, startY - 13);
    EXPECT_EQ(bar->getOffset(), 8); // 5 + 2.6
    // A drag keeps following the pointer when it leaves the bar sideways, and the offset stops at
    // either end of its range.
    bar->processMouseMove(900, startY + 1000); // far up and off the bar
    EXPECT_EQ(bar->getOffset(), 0);
    EXPECT_TRUE(bar->hasSelection()) << "the drag holds off the owner's window drag";
    bar->processMouseMove(900, startY - 1000);
    EXPECT_EQ(bar->getOffset(), 20);
    EXPECT_TRUE(bar->processMouseRelease());
    EXPECT_FALSE(bar->isDragging());
    EXPECT_FALSE(bar->getDragButton().isPressed());
    bar->processMouseMove(900, 0);
    EXPECT_FALSE(bar->hasSelection()) << "off the bar once the drag has ended";
}

TEST_F(DebugScrollBarTest, ASliderWithNoRoomToMoveChangesNothing) {
    // The height leaves 2h - 3h = -h for the slider, which counts as a travel of 0. The range
    // still allows scrolling up to 20, so the press is accepted.
    bar->setBorders(500, 2 * h, 0); // shorter than the three buttons
    bar->setRange(25, 5);
    EXPECT_DOUBLE_EQ(bar->getDragTravel(), 0);
    ASSERT_TRUE(pointAt(bar->getDragButton()));
    ASSERT_TRUE(bar->processMousePress());
    const auto c = bar->getDragButton().getCenter();
    // No travel means there is no ratio of pixels to entries to apply. The move leaves the offset
    // alone, while the slider keeps its pressed and hovered state until the release.
    bar->processMouseMove(static_cast<int32_t>(c.x), static_cast<int32_t>(c.y) - 50);
    EXPECT_EQ(bar->getOffset(), 0);
    EXPECT_TRUE(bar->getDragButton().isPressed());
    EXPECT_TRUE(bar->getDragButton().isHovered());
}

} // namespace
