#include "graphics/drawing/SpriteBatch.h"

#include <GL/glew.h>

#include <algorithm>

void SpriteBatch::addQuad(uint32_t texture, const std::array<Corner, 4>& corners) {
    std::vector<Vertex>* target = &vertices;
    if (gathering) {
        auto found = std::find_if(gathered.begin(), gathered.end(), [texture](const auto& g) { return g.first == texture; });
        if (found == gathered.end()) found = gathered.insert(gathered.end(), {texture, {}});
        target = &found->second;
    } else {
        if (!vertices.empty() && texture != runTexture) {
            ++counts.sheetChanges;
            flush();
        }
        runTexture = texture;
    }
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
    for (const Corner& c : corners) {
        target->push_back({c.u, c.v, nx, ny, nz, m[0] * c.x + m[4] * c.y + m[12], m[1] * c.x + m[5] * c.y + m[13],
                            m[2] * c.x + m[6] * c.y + m[14], m[3] * c.x + m[7] * c.y + m[15]});
    }
}

void SpriteBatch::flush() {
    if (vertices.empty()) return;
    drawArray(runTexture, vertices);
    vertices.clear();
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
