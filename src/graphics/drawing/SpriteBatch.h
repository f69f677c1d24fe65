// Collects the upright sprite quads of the world walk and draws each run of
// consecutive quads of one texture with one bind and one vertex array, in
// place of a bind, a matrix push and an immediate-mode quad per sprite.
// The renderer owns one and hands it to the sprite sheets while it draws the
// world (DebugSpriteDrawer::setBatch); a sheet's upright rectangles then go
// into the batch instead of straight to OpenGL.
//
// The picture stays that of drawing every quad at once. OpenGL draws the
// quads of one call in order, so consecutive quads of one texture share a
// draw call; and a quad joins an earlier waiting run of its texture only
// when its box on the screen is clear of every quad waiting after that run,
// so that no pixel sees the two in another order. Overlapping sprites blend
// in the draw list's order. A quad is stored in eye coordinates (the model-view matrix
// current when it was added, its normal turned likewise) and drawn under an
// identity model-view, so lighting sees the same vertices and normals. Any
// other drawing must not run while quads wait: the open run is drawn first
// (flush, or a Pause for the span of that drawing), so that it is drawn under
// the stencil, alpha test and blending it was added under.
//
// Threads: main thread only, with the window's GL context current.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class SpriteBatch {
public:
    // One corner: texture coordinates and model-space position.
    struct Corner {
        float u, v;
        float x, y;
    };
    // What the batch sent to OpenGL since the last resetCounts.
    struct Counts {
        uint64_t binds = 0; // texture binds, one per run drawn
        uint64_t draws = 0; // draw calls, one per run drawn
        uint64_t quads = 0; // quads drawn
        uint64_t sheetChanges = 0; // runs begun while another run waited: a quad of another texture in the way
    };

    SpriteBatch() = default;
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    // Adds a quad of the texture with normal (0, 0, 1) at z = 0, corners in
    // drawing order, placed by the current model-view matrix (whose
    // projection must be orthographic: the screen box is taken from eye x
    // and y).
    void addQuad(uint32_t texture, const std::array<Corner, 4>& corners);
    // Draws the waiting runs in order, if any, with 2D texturing on (left
    // on); leaves the matrices as they were and the last run's texture bound.
    void flush();
    // Whether quads added now are collected (not while paused).
    bool isCollecting() const { return paused == 0; }

    // The speed twin of the batch: while gathering, quads wait per texture
    // for the whole frame (flush draws nothing) and drawGathered draws each
    // texture's quads from one array with one bind, whatever lay between
    // them. Its picture is not the game's; only hand-run speed comparisons
    // use it.
    void setGathering(bool on) { gathering = on; }
    void drawGathered();

    const Counts& getCounts() const { return counts; }
    void resetCounts() { counts = Counts{}; }

    // Draws the open run and lets other drawing run straight to OpenGL for
    // its lifetime. Nests; null stands for no batch.
    class Pause {
    public:
        explicit Pause(SpriteBatch* batch);
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        SpriteBatch* batch; // not owned; may be null
    };

private:
    // One vertex as drawn: texture coordinates, eye-space normal and
    // homogeneous eye-space position.
    struct Vertex {
        float u, v;
        float nx, ny, nz;
        float x, y, z, w;
    };

    // Quads of one texture that wait to be drawn together.
    struct Run {
        uint32_t texture = 0;
        std::vector<Vertex> vertices; // four per quad; keeps its capacity
        float minX = 0, minY = 0, maxX = 0, maxY = 0; // eye-space box around its quads
    };
    // How many waiting runs, from the last, a quad may look back through.
    static constexpr size_t LOOKBACK = 8;

    // Draws the vertices, four per quad, with the texture.
    void drawArray(uint32_t texture, const std::vector<Vertex>& quads);

    std::vector<Run> runs;        // runs[0, waiting) wait in drawing order; the rest keep their capacity
    size_t waiting = 0;
    int paused = 0;               // open Pauses
    bool gathering = false;       // the speed twin: quads wait per texture for drawGathered
    std::vector<std::pair<uint32_t, std::vector<Vertex>>> gathered; // texture, its quads; kept between frames
    Counts counts;
};
