/*
 * Works out a button's size and place from the interface width and its sheet's frame size, tests
 * the pointer against it and draws the frame for its state. Sizes are computed at each call, but
 * the centre is stored, so after a change of width it is out of date until setTopRight or
 * setBotRight runs again. isMouseOn changes nothing: the owner hands its result to setHovered, and
 * getFrameColumn picks the frame from the stored flags.
 */
#include "graphics/interface/MenuSpriteButton.h"

#include "graphics/interface/DebugInterface.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/interface/InterfaceMetrics.h"

#include <GL/gl.h>

MenuSpriteButton::MenuSpriteButton(std::string imageName, DebugInterface* interface)
    : imageName(std::move(imageName)), interface(interface) {}

double MenuSpriteButton::getTexturePixelSize() const {
    return interface->getSize().x * InterfaceMetrics::TEXEL_PER_WIDTH;
}

HexDraw::vec2d MenuSpriteButton::getFrameSize() const { return InterfaceMetrics::getFrameSize(imageName); }

HexDraw::vec2d MenuSpriteButton::getSize() const {
    const auto frame = getFrameSize();
    const double texel = getTexturePixelSize();
    // At an interface width of 1000 a texel is about 2.126, so a frame 20 pixels wide comes out
    // about 21.3 wide.
    return {frame.x * texel / 2, frame.y * texel / 2};
}

void MenuSpriteButton::setTopRight(HexDraw::vec2d p) {
    const auto frame = getFrameSize();
    const double texel = getTexturePixelSize();
    // The button is frame * texel / 2 in size, so its centre lies a quarter of frame * texel from
    // the corner on each axis.
    center = {p.x - frame.x * texel / 4, p.y - frame.y * texel / 4};
}

void MenuSpriteButton::setBotRight(HexDraw::vec2d p) {
    const auto frame = getFrameSize();
    const double texel = getTexturePixelSize();
    // y grows upward, so the centre lies above a bottom corner.
    center = {p.x - frame.x * texel / 4, p.y + frame.y * texel / 4};
}

bool MenuSpriteButton::isMouseOn(int x, int y) const {
    const auto frame = getFrameSize();
    const double texel = getTexturePixelSize();
    const double halfWidth = frame.x * texel / 4;
    const double halfHeight = frame.y * texel / 4;
    return center.x - halfWidth < x && x < center.x + halfWidth && center.y - halfHeight < y &&
           y < center.y + halfHeight;
}

int MenuSpriteButton::getFrameColumn() const {
    // A pressed button the pointer has left looks unpressed.
    if (hovered) return pressed ? 3 : 2;
    return focused ? 1 : 0;
}

void MenuSpriteButton::draw() const {
    DebugSpriteDrawer* sheet = InterfaceMetrics::getSheet(imageName);
    // Leaves before the matrix is pushed, so push and pop stay paired.
    if (sheet == nullptr) return;
    const auto frame = getFrameSize();
    const double texel = getTexturePixelSize();
    // The sheet moves frames of odd width half a sprite pixel (texel/4 here)
    // to the left; moving right by as much centres them like even ones.
    const bool oddWidth = static_cast<int64_t>(frame.x) % 2 != 0;
    glPushMatrix();
    glTranslated(center.x + (oddWidth ? texel / 4 : 0), center.y, 0);
    // The height passed is the button's on-screen height, the same as getSize().y.
    sheet->draw2d(static_cast<unsigned>(getFrameColumn()), 0, frame.y * texel / 2);
    glPopMatrix();
}
