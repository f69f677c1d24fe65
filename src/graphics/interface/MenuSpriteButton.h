// A button drawn from a sprite sheet of four frames in one row: normal,
// focused (the owning window has the focus), hovered and pressed. One sprite
// pixel is half a skin texel, so its size follows the interface width: the
// owner places it again (setTopRight or setBotRight) before drawing it and
// before testing the pointer against it. The movable window's close button
// and the scroll bar are made of it.
#pragma once

#include "graphics/drawing/HexDraw.h"

#include <string>

class DebugInterface;

class MenuSpriteButton {
public:
    MenuSpriteButton(std::string imageName, DebugInterface* interface);
    virtual ~MenuSpriteButton() = default;

    // The on-screen size of one skin pixel at the interface's current width.
    double getTexturePixelSize() const;
    HexDraw::vec2d getCenter() const { return center; }
    void setFocused(bool value) { focused = value; }
    void setHovered(bool value) { hovered = value; }
    void setPressed(bool value) { pressed = value; }
    bool isHovered() const { return hovered; }
    bool isPressed() const { return pressed; }

    // (fw, fh) in sprite pixels, asked of the sprite registry at each call.
    HexDraw::vec2d getFrameSize() const;
    // (fw, fh) × texel/2.
    HexDraw::vec2d getSize() const;
    // Puts the button's top-right, or bottom-right, corner at p.
    void setTopRight(HexDraw::vec2d p);
    void setBotRight(HexDraw::vec2d p);
    // Strictly inside the button.
    bool isMouseOn(int x, int y) const;
    // The frame column draw shows: 2 or 3 (pressed) while hovered, else 1 when focused, else 0.
    int getFrameColumn() const;
    // Draws the frame centred on the centre. GL context current.
    void draw() const;

private:
    std::string imageName;      // file name of the sprite sheet
    DebugInterface* interface;  // whose width sets the texel
    HexDraw::vec2d center{0, 0};
    bool focused = false;
    bool hovered = false;
    bool pressed = false;
};
