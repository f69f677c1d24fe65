#include "TemporaryFolder.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/GlTestContext.h"
#include "graphics/drawing/SpriteBatch.h"
#include "graphics/sprites/SpriteSheetImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr Color CLEAR{0, 0, 0, 0};

// One 8 × 8 frame per column: an opaque body in the column's colour, a
// half-transparent band across its middle rows (blended over what lies
// below) and a clear top-left corner (cut by the alpha test).
PngLoader::Image bandedSheet(const std::vector<Color>& colours) {
    const int fw = 8, fh = 8, columns = static_cast<int>(colours.size());
    PngLoader::Image image(fh + 2, std::vector<Color>(columns * (fw + 1) + 1, CLEAR));
    image[0][0] = SpriteSheetImage::MARKER_RED;
    for (int c = 0; c < columns; ++c) {
        image[0][c] = SpriteSheetImage::MARKER_RED;
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                Color pixel = colours[c];
                if (y == 3 || y == 4) pixel.a = 128;
                if (x < 2 && y < 2) pixel = CLEAR;
                image[1 + y][c * (fw + 1) + 1 + x] = pixel;
            }
    }
    return image;
}

// Two sheets loaded in the test's context.
struct TwoSheets {
    TemporaryFolder folder;
    DebugSpriteDrawer red;
    DebugSpriteDrawer green;
    TwoSheets() {
        const std::string a = folder.file("red.png");
        const std::string b = folder.file("green.png");
        EXPECT_TRUE(PngLoader::writePng(a, bandedSheet({{220, 40, 40, 255}, {240, 200, 40, 255}})));
        EXPECT_TRUE(PngLoader::writePng(b, bandedSheet({{40, 200, 60, 255}, {40, 80, 220, 255}})));
        red.loadImage(a, {});
        green.loadImage(b, {});
    }
};

// The world's fixed-function state: blending, the alpha test, and lighting
// with a light from the side, so that a normal turned wrongly shows.
void worldState() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.1f);
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_NORMALIZE);
    const float direction[4] = {0.6f, -0.3f, 0.74f, 0.0f};
    const float grey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, grey);
}

void plainState() {
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_NORMALIZE);
    glDisable(GL_TEXTURE_2D);
}

// A small scene of overlapping quads of the two sheets, placed as the world
// walk places its sprites (a pushed translation, a turn about the screen
// normal, a lift) and some tilted out of the screen plane; in the middle a
// hexagon drawn straight to OpenGL, as the effects are. Runs of one, two and
// three quads: short runs and longer ones are sent to OpenGL differently.
void drawScene(TwoSheets& s, SpriteBatch* batch) {
    struct Quad {
        DebugSpriteDrawer* sheet;
        unsigned column;
        float x, y, turn, tilt;
        double size;
    };
    const std::vector<Quad> quads = {
        {&s.red, 1, 24, 40, 10, 35, 20},  {&s.red, 0, 30, 30, 0, 0, 24},    {&s.red, 1, 40, 34, 0, 0, 24},
        {&s.green, 0, 36, 40, 0, 0, 24},
        {&s.green, 1, 46, 28, -30, 0, 20}, {&s.red, 0, 44, 44, 15, 50, 26},  {&s.green, 0, 52, 50, 0, -40, 22},
        {&s.green, 1, 30, 50, 0, 0, 18},   {&s.red, 1, 34, 54, 60, 0, 24},
    };
    DebugSpriteDrawer::setKeepTextureEnabled(true);
    glEnable(GL_TEXTURE_2D);
    DebugSpriteDrawer::setBatch(batch);
    for (size_t i = 0; i < quads.size(); ++i) {
        const Quad& q = quads[i];
        glPushMatrix();
        glTranslatef(q.x, q.y, 0);
        glRotatef(q.turn, 0, 0, 1);
        glRotatef(q.tilt, 1, 0, 0);
        glTranslatef(0, 1.5f, 0);
        q.sheet->draw2d(q.column, 0, q.size);
        glPopMatrix();
        if (i == 5) {
            const SpriteBatch::Pause pause(batch);
            glPushMatrix();
            glTranslatef(40, 38, 0);
            glScalef(9, 9, 1);
            s.green.draw2dHexagon(1, 0);
            glPopMatrix();
        }
    }
    DebugSpriteDrawer::setBatch(nullptr);
    DebugSpriteDrawer::setKeepTextureEnabled(false);
}

} // namespace

TEST(SpriteBatchTest, RunsOfOneSheetDrawTheSamePictureAsOneQuadAtATime) {
    GL_TEST_CONTEXT(gl, 80, 80);
    TwoSheets sheets;
    worldState();
    gl.clear(0.1f, 0.1f, 0.3f);
    drawScene(sheets, nullptr);
    const std::vector<GlTestContext::Rgba> immediate = gl.pixels();

    gl.clear(0.1f, 0.1f, 0.3f);
    SpriteBatch batch;
    drawScene(sheets, &batch);
    const std::vector<GlTestContext::Rgba> batched = gl.pixels();
    plainState();

    int differing = 0, covered = 0;
    for (size_t i = 0; i < immediate.size(); ++i) {
        if (immediate[i] != batched[i]) ++differing;
        if (immediate[i] != immediate[0]) ++covered; // the bottom-left pixel stays clear
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(covered, 1000); // the scene is there to compare
    // The matrices are as before, and the last run's texture is bound.
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), sheets.red.getTextureId());
}

TEST(SpriteBatchTest, EachRunOfOneSheetIsOneBindAndOneDrawCall) {
    GL_TEST_CONTEXT(gl, 32, 32);
    TwoSheets sheets;
    struct Case {
        std::string sheets; // r or g per quad; | pauses the batch there
        uint64_t runs;
    };
    const std::vector<Case> cases = {
        {"", 0}, {"r", 1}, {"rrrr", 1}, {"rrggr", 3}, {"rgrg", 4}, {"rr|rr", 2}, {"r|g|", 2}, {"ggrrrgg", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheets);
        SpriteBatch batch;
        DebugSpriteDrawer::setKeepTextureEnabled(true);
        DebugSpriteDrawer::setBatch(&batch);
        uint64_t quads = 0;
        for (char k : c.sheets) {
            if (k == '|') {
                const SpriteBatch::Pause pause(&batch);
                continue;
            }
            (k == 'r' ? sheets.red : sheets.green).draw2d(0, 0, 8);
            ++quads;
        }
        DebugSpriteDrawer::setBatch(nullptr);
        DebugSpriteDrawer::setKeepTextureEnabled(false);
        glDisable(GL_TEXTURE_2D);
        EXPECT_EQ(batch.getCounts().binds, c.runs);
        EXPECT_EQ(batch.getCounts().draws, c.runs);
        EXPECT_EQ(batch.getCounts().quads, quads);
    }
}

TEST(SpriteBatchTest, ShapesOtherThanUprightQuadsDrawWhatWaitsFirstAndPausedQuadsGoStraightThrough) {
    GL_TEST_CONTEXT(gl, 32, 32);
    TwoSheets sheets;
    SpriteBatch batch;
    DebugSpriteDrawer::setKeepTextureEnabled(true);
    DebugSpriteDrawer::setBatch(&batch);
    glPushMatrix();
    glTranslatef(16, 16, 0);
    sheets.red.draw2d(0, 0, 20);
    EXPECT_EQ(batch.getCounts().draws, 0u); // waits
    glScalef(4, 4, 1);
    sheets.green.draw2dHexagon(0, 0); // lies over the red quad: the quad is drawn before it
    EXPECT_EQ(batch.getCounts().draws, 1u);
    {
        const SpriteBatch::Pause pause(&batch);
        EXPECT_FALSE(batch.isCollecting());
        sheets.red.draw2d(1, 0, 1);
    }
    EXPECT_TRUE(batch.isCollecting());
    glPopMatrix();
    DebugSpriteDrawer::setBatch(nullptr);
    DebugSpriteDrawer::setKeepTextureEnabled(false);
    glDisable(GL_TEXTURE_2D);
    EXPECT_EQ(batch.getCounts().draws, 1u);
    EXPECT_EQ(batch.getCounts().quads, 1u);
}

TEST(SpriteBatchTest, AQuadJoinsAnEarlierRunOfItsSheetOnlyPastQuadsClearOfIt) {
    GL_TEST_CONTEXT(gl, 64, 64);
    TwoSheets sheets;
    struct Quad {
        char sheet; // r or g
        float x, y; // centre of an 8 × 8 quad
    };
    struct Case {
        std::string name;
        std::vector<Quad> quads;
        uint64_t draws;
    };
    const std::vector<Case> cases = {
        {"the green quad lies apart: the second red one joins the first", {{'r', 10, 10}, {'g', 50, 50}, {'r', 13, 12}}, 2},
        {"the green quad lies between", {{'r', 10, 10}, {'g', 14, 14}, {'r', 18, 18}}, 3},
        {"boxes that only touch count as touching", {{'r', 10, 10}, {'g', 18, 10}, {'r', 26, 10}}, 3},
        // The red quads join the first run while the green run is clear of
        // them; the green run grows until the last red quad touches it.
        {"past a clear run, not past one grown to touch",
         {{'r', 10, 10}, {'g', 50, 50}, {'r', 40, 12}, {'g', 44, 14}, {'r', 12, 40}, {'g', 30, 30}, {'r', 36, 14}},
         3},
    };
    const auto draw = [&](const Case& c, SpriteBatch* batch) {
        gl.clear(0.1f, 0.1f, 0.3f);
        DebugSpriteDrawer::setKeepTextureEnabled(true);
        DebugSpriteDrawer::setBatch(batch);
        for (const Quad& q : c.quads) {
            glPushMatrix();
            glTranslatef(q.x, q.y, 0);
            (q.sheet == 'r' ? sheets.red : sheets.green).draw2d(1, 0, 8);
            glPopMatrix();
        }
        DebugSpriteDrawer::setBatch(nullptr);
        DebugSpriteDrawer::setKeepTextureEnabled(false);
        glDisable(GL_TEXTURE_2D);
        return gl.pixels();
    };
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.1f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<GlTestContext::Rgba> immediate = draw(c, nullptr);
        SpriteBatch batch;
        EXPECT_EQ(draw(c, &batch), immediate);
        EXPECT_EQ(batch.getCounts().draws, c.draws);
        EXPECT_EQ(batch.getCounts().quads, c.quads.size());
    }
    glDisable(GL_ALPHA_TEST);
}
