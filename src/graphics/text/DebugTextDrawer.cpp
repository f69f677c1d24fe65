/*
 * Measures and draws outlined text through two FTGL texture fonts held by a single static
 * instance. initialize finds the font file and hands it to initializeFromFile, which must run
 * before text can appear: until then the fonts are null, boxes measure zero and rendering does
 * nothing. World and interface text share one scheme, four shifted copies in the outline colour
 * and then the fill slightly in front. The convenience overloads end in the one 2D method that
 * takes an outline colour and an anchor. Text for a pixel buffer goes through that method too,
 * drawn into a temporary framebuffer, read back and blended by compositeOver.
 */
#include "graphics/text/DebugTextDrawer.h"

#include "HexDefinitionLibrary.h"

#include <GL/glew.h>
#include <FTGL/ftgl.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <vector>

const char* RELATIVE_PATH_TO_FONTS_FOLDER = "../data/fonts";

float DebugTextDrawer::font_2d_y_size = 0.0f;

namespace {

std::optional<float> font_3d_y_size; // measured by the first get3dFontYSize

// A null font yields an empty box, so its width and height come out as 0 and callers can measure
// before the fonts are loaded.
FTBBox box(FTFont* font, const std::string& text) {
    return font == nullptr ? FTBBox() : font->BBox(text.c_str());
}

float boxWidth(const FTBBox& b) {
    return static_cast<float>(b.Upper().Xf() - b.Lower().Xf());
}

float boxHeight(const FTBBox& b) {
    return static_cast<float>(b.Upper().Yf() - b.Lower().Yf());
}

// The length -1 makes FTGL render up to the terminating zero.
void render(FTFont* font, const std::string& text) {
    if (font != nullptr) font->Render(text.c_str(), -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
}

// Four copies of the text moved by `offset` font units each way: the outline.
void renderOutline(FTFont* font, const std::string& text, float offset) {
    const float shifts[4][2] = {{offset, 0}, {-offset, 0}, {0, offset}, {0, -offset}};
    for (const auto& shift : shifts) {
        glPushMatrix();
        glTranslatef(shift[0], shift[1], 0.0f);
        render(font, text);
        glPopMatrix();
    }
}

} // namespace

// The instance is a function-local static, so this runs at program exit.
DebugTextDrawer::~DebugTextDrawer() {
    delete font_2d;
    delete font_3d;
}

DebugTextDrawer* DebugTextDrawer::getInstance() {
    static DebugTextDrawer text_drawer;
    return &text_drawer;
}

void DebugTextDrawer::initialize(int /*argc*/, char** argv) {
    std::string_view programPath = (argv != nullptr && argv[0] != nullptr) ? argv[0] : "";
    const std::filesystem::path folder =
        HexDefinitionLibrary::pathBesideProgram(programPath, RELATIVE_PATH_TO_FONTS_FOLDER);
    initializeFromFile((folder / FONT_FILE).string());
}

void DebugTextDrawer::initializeFromFile(const std::string& path) {
    // The font is fetched by scripts/setup.sh, not kept in the repository: a
    // checkout that skipped it would otherwise open a window of blank text.
    std::error_code error;
    // The overload with an error code does not throw on a failed lookup; such a path counts as
    // missing and gets the message below.
    if (!std::filesystem::is_regular_file(path, error))
        throw std::runtime_error("Error. The font file " + path +
                                 " is missing; scripts/setup.sh fetches it.");
    DebugTextDrawer* drawer = getInstance();
    // Deleting first lets the method be called again with another file; on the first call the
    // pointer is null and delete does nothing.
    delete drawer->font_3d;
    drawer->font_3d = new FTTextureFont(path.c_str());
    delete drawer->font_2d;
    drawer->font_2d = new FTTextureFont(path.c_str());
    // A load error is only printed here and the font objects stay in place; isReady reports the
    // failure afterwards through their Error values.
    if (drawer->font_3d->Error() != 0 || drawer->font_2d->Error() != 0) std::cout << "Failed to load font." << std::flush;
    drawer->font_3d->FaceSize(72, 72);
    drawer->font_2d->FaceSize(32, 72);
    // The cached line height belongs to the font just replaced, or to a measurement made before
    // there was one, so the next get3dFontYSize must measure again.
    font_3d_y_size.reset();
}

bool DebugTextDrawer::isReady() {
    const DebugTextDrawer* drawer = getInstance();
    return drawer->font_3d != nullptr && drawer->font_2d != nullptr && drawer->font_3d->Error() == 0 &&
           drawer->font_2d->Error() == 0;
}

void DebugTextDrawer::drawOutlinedText(std::string text, Vec3 position, float angle, Color3 color) {
    FTFont* font = getInstance()->font_3d;
    // The enable bits and the matrix are restored at the end, but the current colour and normal
    // are not: after the call the colour is the text's.
    glPushAttrib(GL_ENABLE_BIT);
    glPushMatrix();
    glTranslatef(position[0], position[1], position[2]);
    glRotatef(-angle, 0.0f, 0.0f, 1.0f);
    glScalef(0.005f, 0.005f, 0.005f);
    const FTBBox b = box(font, text);
    // The shift is in font units because it follows the scaling: a box 200 units wide moves the
    // text 100 units left, which is 0.5 in the world.
    glTranslatef((b.Lower().Xf() - b.Upper().Xf()) / 2, (b.Lower().Yf() - b.Upper().Yf()) / 2, 0.0f);
    glNormal3f(0, 0, 1);
    glColor3f(0, 0, 0);
    renderOutline(font, text, 4.0f);
    glColor3f(color[0], color[1], color[2]);
    // Lifts the fill off the outline so that the depth test does not let the black copies hide it.
    // After the scaling the step is only 0.0005 world units.
    glTranslatef(0.0f, 0.0f, 0.1f);
    render(font, text);
    glPopMatrix();
    glPopAttrib();
}

// The shift is the negated offset of the anchor point from the text's lower left corner, with y
// upwards. For a width of 100 and a bar height of 40, CENTER gives (-50, -20) and TOP_RIGHT gives
// (-100, -40).
DebugTextDrawer::Vec2 DebugTextDrawer::anchorShift(AnchorPos anchor, float width, float barHeight) {
    switch (anchor) {
    case CENTER: return {-width / 2, -barHeight / 2};
    case LEFT_CENTER: return {0, -barHeight / 2};
    case RIGHT_CENTER: return {-width, -barHeight / 2};
    case BOTTOM_LEFT: return {0, 0};
    case BOTTOM_RIGHT: return {-width, 0};
    case TOP_LEFT: return {0, -barHeight};
    case TOP_RIGHT: return {-width, -barHeight};
    }
    return {0, 0};
}

void DebugTextDrawer::drawOutlinedText2d(std::string text, Vec2 position, float /*unused*/, Color3 color,
                                         Color3 outline, AnchorPos anchor) {
    FTFont* font = getInstance()->font_2d;
    glPushAttrib(GL_ENABLE_BIT);
    glPushMatrix();
    glTranslatef(position[0], position[1], 0.0f);
    glScalef(0.5f, 0.5f, 0.5f);
    // Only the box sizes enter: the text's own origin is what moves.
    const Vec2 shift = anchorShift(anchor, boxWidth(box(font, text)), boxHeight(box(font, "|")));
    glTranslatef(shift[0], shift[1], 0.0f);
    glNormal3f(0, 0, 1);
    glColor3f(outline[0], outline[1], outline[2]);
    renderOutline(font, text, 2.0f);
    glColor3f(color[0], color[1], color[2]);
    glTranslatef(0.0f, 0.0f, 0.1f);
    render(font, text);
    glPopMatrix();
    glPopAttrib();
}

void DebugTextDrawer::drawOutlinedText2d(std::string text, Vec2 position, float unused, Color3 color,
                                         AnchorPos anchor) {
    drawOutlinedText2d(std::move(text), position, unused, color, black, anchor);
}

void DebugTextDrawer::drawOutlinedText2d(std::string text, Vec2 position, float unused, Color3 color) {
    drawOutlinedText2d(std::move(text), position, unused, color, black, CENTER);
}

void DebugTextDrawer::drawOutlinedText2dRightAligned(std::string text, Vec2 position, float unused, Color3 color) {
    drawOutlinedText2d(std::move(text), position, unused, color, black, RIGHT_CENTER);
}

void DebugTextDrawer::drawOutlinedText2dLeftAligned(std::string text, Vec2 position, float unused, Color3 color) {
    drawOutlinedText2d(std::move(text), position, unused, color, black, LEFT_CENTER);
}

std::array<float, 2> DebugTextDrawer::getText2dSize(std::string text) {
    const FTBBox b = box(getInstance()->font_2d, text);
    return {boxWidth(b), boxHeight(b)};
}

float DebugTextDrawer::get3dFontYSize() {
    if (!font_3d_y_size) {
        const float h3 = boxHeight(box(getInstance()->font_3d, "8"));
        // The added 8 units equal the 4-unit outline above and below. The factor 0.006 is larger
        // than the 0.005 used for drawing, which leaves a gap between stacked lines: an "8" of 50
        // units gives 0.348, while its outlined text takes up 0.29.
        font_3d_y_size = static_cast<float>((static_cast<double>(h3) + 8.0) * static_cast<double>(0.006f));
    }
    return *font_3d_y_size;
}

float DebugTextDrawer::get2dFontYSize() {
    return font_2d_y_size;
}

void DebugTextDrawer::drawOutlinedText2dOnPixels(std::string text, uint8_t* buffer, int width, int height,
                                                 Vec2 position, float pixelHeight, Color3 color, AnchorPos anchor) {
    // Halved because drawOutlinedText2d draws at half scale. With a box of 24 units h8 is 12, and
    // a pixelHeight of 18 then scales by 1.5: 24 × 0.5 × 1.5 = 18 pixels.
    const float h8 = boxHeight(box(getInstance()->font_2d, "8")) / 2;
    // A font that is not loaded measures 0 and ends here too, before the division by h8.
    if (buffer == nullptr || height < 1 || h8 <= 0 || width < 1) return;
    // Framebuffer objects come through GLEW; without them nothing is drawn.
    if (glGenFramebuffers == nullptr || glBindFramebuffer == nullptr || glFramebufferTexture2D == nullptr) return;

    // Both bindings are remembered because the caller may be in the middle of a frame with its own
    // framebuffer and texture bound.
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    GLuint framebuffer = 0;
    GLuint texture = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The attachment below names the texture by its id, so it need not stay bound, and the
    // caller's binding can return at once.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);

    // Covers the clear colour and the viewport, both changed below. The matrix mode is not
    // included: it is GL_MODELVIEW when the method returns.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel, with the origin at the bottom left, so position counts upwards from
    // the last row of the buffer.
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Alpha 0 marks the pixels no text touched; compositeOver leaves the buffer alone there.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glTranslatef(position[0], position[1], 0.0f);
    glScalef(pixelHeight / h8, pixelHeight / h8, 1.0f);
    drawOutlinedText2d(std::move(text), {0, 0}, 0.0f, color, black, anchor);

    std::vector<uint8_t> rendered(static_cast<size_t>(width) * height * 4);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // The vector has no room for row padding. Under an alignment of 8, an odd width would make
    // each row 4 bytes longer and the read would run past its end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rendered.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    // Rebinding comes before the deletion, since deleting a bound framebuffer makes OpenGL fall
    // back to the default one.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);

    compositeOver(rendered.data(), buffer, width, height);
}

void DebugTextDrawer::compositeOver(const uint8_t* rendered, uint8_t* buffer, int width, int height) {
    constexpr float INV255 = 0.003921569f;
    for (int i = 0; i < height; ++i) {
        // OpenGL returns the bottom row first, so the rows are taken in reverse: at height 3,
        // buffer row 0 reads rendered row 2.
        const uint8_t* from = rendered + static_cast<size_t>(height - 1 - i) * width * 4;
        uint8_t* to = buffer + static_cast<size_t>(i) * width * 4;
        for (int x = 0; x < width; ++x, from += 4, to += 4) {
            const float sa = from[3] * INV255;
            if (!(sa > 0)) continue;
            const float da = to[3] * INV255;
            const float e = 1 - sa;
            // The combined alpha is at least sa, which is above 0 here, so the division below is
            // defined.
            const float oa = da * e + sa;
            // The rendered colour is added at full value, so the sum can pass 255 and needs the
            // cap. Rendered 100 at alpha 128 over an opaque 200 gives 200 × 0.498 + 100, stored as
            // 199; rendered 200 would give 299.6 and is stored as 255.
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<uint8_t>(std::min(255.0f, (to[c] * da * e + from[c]) / oa));
            to[3] = static_cast<uint8_t>(oa * 255);
        }
    }
}
