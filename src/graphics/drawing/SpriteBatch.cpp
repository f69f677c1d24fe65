#include "graphics/drawing/SpriteBatch.h"

#include <GL/glew.h>

#include <algorithm>

void SpriteBatch::addQuad(uint32_t texture, const std::array<Corner, 4>& corners) {
    // Column-major: column c, row r at m[c * 4 + r].
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // The normal (0, 0, 1) turns with the inverse transpose of the matrix's
    // upper 3 × 3: the cross product of its first two columns over its
    // determinant. OpenGL normalises it when asked to; so does nothing here.
    const float cx = m[1] * m[6] - m[2] * m[5];
    const float cy = m[2] * m[4] - m[0] * m[6];
    const float cz = m[0] * m[5] - m[1] * m[4];
    const float det = m[8] * cx + m[9] * cy + m[10] * cz;
    const float scale = det != 0.0f ? 1.0f / det : 1.0f;
    const float nx = cx * scale, ny = cy * scale, nz = cz * scale;
    std::array<Vertex, 4> quad{};
    for (size_t i = 0; i < 4; ++i) {
        const Corner& c = corners[i];
        quad[i] = {c.u, c.v, nx, ny, nz, m[0] * c.x + m[4] * c.y + m[12], m[1] * c.x + m[5] * c.y + m[13],
                   m[2] * c.x + m[6] * c.y + m[14], m[3] * c.x + m[7] * c.y + m[15]};
    }
    if (gathering) {
        auto found = std::find_if(gathered.begin(), gathered.end(), [texture](const auto& g) { return g.first == texture; });
        if (found == gathered.end()) found = gathered.insert(gathered.end(), {texture, {}});
        found->second.insert(found->second.end(), quad.begin(), quad.end());
        return;
    }
    // The quad's box on the screen; a quad that is not flat on it (w not 1)
    // takes no short cut.
    float minX = quad[0].x, maxX = quad[0].x, minY = quad[0].y, maxY = quad[0].y;
    bool flat = true;
    for (const Vertex& v : quad) {
        flat = flat && v.w == 1.0f;
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    const auto clear = [&](const Run& r) { return r.maxX < minX || maxX < r.minX || r.maxY < minY || maxY < r.minY; };
    size_t target = waiting;
    const size_t first = waiting > LOOKBACK ? waiting - LOOKBACK : 0;
    for (size_t j = waiting; j-- > first;) {
        if (runs[j].texture == texture) {
            target = j;
            break;
        }
        if (!flat || !clear(runs[j])) break;
    }
    if (target == waiting) {
        if (waiting > 0) ++counts.sheetChanges;
        if (runs.size() == waiting) runs.emplace_back();
        Run& fresh = runs[waiting++];
        fresh.texture = texture;
        fresh.vertices.clear();
        fresh.minX = minX;
        fresh.maxX = maxX;
        fresh.minY = minY;
        fresh.maxY = maxY;
    }
    Run& run = runs[target];
    run.vertices.insert(run.vertices.end(), quad.begin(), quad.end());
    run.minX = std::min(run.minX, minX);
    run.maxX = std::max(run.maxX, maxX);
    run.minY = std::min(run.minY, minY);
    run.maxY = std::max(run.maxY, maxY);
}

void SpriteBatch::flush() {
    for (size_t j = 0; j < waiting; ++j) drawArray(runs[j].texture, runs[j].vertices);
    waiting = 0;
}

void SpriteBatch::drawGathered() {
    for (auto& [texture, quads] : gathered) {
        if (quads.empty()) continue;
        drawArray(texture, quads);
        quads.clear();
    }
}

void SpriteBatch::drawArray(uint32_t texture, const std::vector<Vertex>& quads) {
    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // As every sprite drawn alone: texturing on, the sheet bound, white.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor3f(1.0f, 1.0f, 1.0f);
    // Nothing else in the game draws from client arrays: they are switched
    // on for this draw and off again, cheaper than saving and restoring the
    // whole client array state around every run.
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    constexpr GLsizei stride = sizeof(Vertex);
    glTexCoordPointer(2, GL_FLOAT, stride, &quads[0].u);
    glNormalPointer(GL_FLOAT, stride, &quads[0].nx);
    glVertexPointer(4, GL_FLOAT, stride, &quads[0].x);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(quads.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrixMode));
    ++counts.binds;
    ++counts.draws;
    counts.quads += quads.size() / 4;
}

SpriteBatch::Pause::Pause(SpriteBatch* batch) : batch(batch) {
    if (batch == nullptr) return;
    batch->flush();
    ++batch->paused;
}

SpriteBatch::Pause::~Pause() {
    if (batch != nullptr) --batch->paused;
}
