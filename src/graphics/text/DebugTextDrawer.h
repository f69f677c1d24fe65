// All text of the window: outlined text standing in the 3D world (names,
// numbers and messages above creatures and effects), outlined text on the 2D
// interface (windows, buttons, tooltips, the console), and text rendered into
// a pixel buffer (the stack count on a custom mouse cursor). Two texture
// fonts of one TrueType file, one for world text (face size 72) and one for
// interface text (face size 32), measure and draw it. One process-wide
// instance, initialised by the world manager when the window's graphics
// start, before any text is drawn. Drawing text leaves the enable bits and
// the matrices as it found them.
// Threads: main thread only, with the window's GL context current.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class FTFont;

extern const char* RELATIVE_PATH_TO_FONTS_FOLDER; // "../data/fonts"

class DebugTextDrawer {
public:
    // Which point of a 2D text lies at the given position (y upwards). Any
    // other value draws the text with its origin (the left end of its base
    // line) at the position, as BOTTOM_LEFT does.
    enum AnchorPos : int {
        CENTER = 0,
        LEFT_CENTER = 1,
        RIGHT_CENTER = 2,
        BOTTOM_LEFT = 3,
        BOTTOM_RIGHT = 4,
        TOP_LEFT = 5,
        TOP_RIGHT = 6,
    };
    using Color3 = std::array<float, 3>; // red, green, blue from 0 to 1
    using Vec2 = std::array<float, 2>;
    using Vec3 = std::array<float, 3>;

    static constexpr const char* FONT_FILE = "RobotoMono-Bold.ttf";
    static constexpr Color3 black{0, 0, 0};
    // Never assigned: kept for the interface that reads it.
    static float font_2d_y_size;

    virtual ~DebugTextDrawer();

    static DebugTextDrawer* getInstance();
    // Loads both fonts from the font folder beside the executable (argv[0]).
    // A missing font file raises a runtime error "Error. ..." naming the
    // path, which stops the start-up; a file FreeType cannot read prints
    // "Failed to load font." and leaves the text undrawn.
    static void initialize(int argc, char** argv);
    // The same from a given font file; tests point it at the shipped font.
    static void initializeFromFile(const std::string& path);
    // Whether both fonts are loaded and usable.
    static bool isReady();

    // World text centred on the position, turned by -angle degrees about z.
    static void drawOutlinedText(std::string text, Vec3 position, float angle, Color3 color);
    // Interface text at half the 2D font's size with a one-unit outline.
    static void drawOutlinedText2d(std::string text, Vec2 position, float unused, Color3 color, Color3 outline,
                                   AnchorPos anchor);
    static void drawOutlinedText2d(std::string text, Vec2 position, float unused, Color3 color, AnchorPos anchor);
    static void drawOutlinedText2d(std::string text, Vec2 position, float unused, Color3 color);
    static void drawOutlinedText2dRightAligned(std::string text, Vec2 position, float unused, Color3 color);
    static void drawOutlinedText2dLeftAligned(std::string text, Vec2 position, float unused, Color3 color);
    // Width and height of the text's box in 2D font units: twice what the text
    // occupies on the screen.
    static std::array<float, 2> getText2dSize(std::string text);
    // The line height that stacks world texts, measured once.
    static float get3dFontYSize();
    static float get2dFontYSize();
    // The shift an anchor applies for a text box width and a bar height.
    static Vec2 anchorShift(AnchorPos anchor, float width, float barHeight);

    // Renders the text with a black outline into an RGBA buffer (top row
    // first, width × height pixels, y of the position counted upwards), an
    // "8" being pixelHeight pixels high, and lays it over the buffer.
    static void drawOutlinedText2dOnPixels(std::string text, uint8_t* buffer, int width, int height, Vec2 position,
                                           float pixelHeight, Color3 color, AnchorPos anchor);
    // Lays a bottom-up rendering over a top-first buffer of the same size:
    // pixels of rendered alpha 0 are kept, the others take the rendered
    // colour (unweighted by its alpha) over the buffer's colour.
    static void compositeOver(const uint8_t* rendered, uint8_t* buffer, int width, int height);

private:
    DebugTextDrawer() = default;

    FTFont* font_3d = nullptr; // owned; world text
    FTFont* font_2d = nullptr; // owned; interface text
};
