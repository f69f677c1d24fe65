// What the windows measure of the drawing layer: the width of a 2D text in
// font units, the frame size of a sprite sheet in sprite pixels and the skin's
// border sizes on screen. By default the questions go to the text drawer and
// the sprite sheets, which answer once a window with its font and sheets
// exists (before that every measure is 0); code that runs without a window
// (the windows' logic under test) sets sources of its own and restores the
// defaults with an empty one.
//
// Main thread only.
#pragma once

#include "graphics/drawing/HexDraw.h"

#include <array>
#include <functional>
#include <string>

class DebugSpriteDrawer;

class InterfaceMetrics {
public:
    InterfaceMetrics() = delete;

    using TextWidthSource = std::function<float(const std::string& text)>;
    using FrameSizeSource = std::function<HexDraw::vec2d(const std::string& imageName)>;
    // Left, right, top and bottom border of the skin at a pixel scale.
    using SkinBorderSource = std::function<std::array<double, 4>(double pixelScale)>;
    using SheetSource = std::function<DebugSpriteDrawer*(const std::string& imageName)>;

    // Width of the text's box in the 2D font at full size (drawn at half of it).
    static float getTextWidth(const std::string& text);
    // The width of "_", which sets the text fields' character width: measured
    // once and kept until a new text width source is set.
    static float getReferenceTextWidth();
    // (fw, fh): the frame of the named sheet in sprite pixels, without the
    // marker row and column and the one-pixel borders between frames.
    static HexDraw::vec2d getFrameSize(const std::string& imageName);
    // The skin sheet's frame height F in sprite pixels; its pixel scale is F × texel.
    static double getSkinFrameHeight();
    static std::array<double, 4> getSkinBorderSize(double pixelScale);

    // The sheet drawn for the named image (the invalid sprite's for an unknown
    // name); null while no sheets are loaded, that is without a window.
    static DebugSpriteDrawer* getSheet(const std::string& imageName);

    static void setTextWidthSource(TextWidthSource source);
    static void setFrameSizeSource(FrameSizeSource source);
    static void setSkinBorderSource(SkinBorderSource source);
    // Where getSheet finds sheets: the process-wide sprite sheets, by the
    // registry's id of the name, unless set.
    static void setSheetSource(SheetSource source);

    // The skin of windows, tooltips and slots.
    static constexpr const char* MENU_SKIN_IMAGE_NAME = "menu_skin.png";
    // On-screen size of one skin pixel per pixel of interface width.
    static constexpr double TEXEL_PER_WIDTH = 0.002125850340136054;
};
