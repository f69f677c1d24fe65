#include "graphics/renderer/GlEffectPainter.h"

#include "graphics/DebugSpriteDrawer.h"
#include "graphics/SpriteSheets.h"
#include "graphics/renderer/DebugDraw.h"
#include "graphics/renderer/DrawRules.h"
#include "graphics/text/DebugTextDrawer.h"

#include <GL/glew.h>

namespace {

double sizeOf(const DebugSpriteDrawer& sheet) {
    return DrawRules::spriteSize(DrawRules::frameHeight(sheet.getImgHeight(), sheet.getNumRows()));
}

} // namespace

int32_t GlEffectPainter::getSpriteRows(uint64_t spriteId) {
    const DebugSpriteDrawer* sheet = SpriteSheets::getInstance()->getSprite(spriteId);
    return sheet != nullptr ? sheet->getNumRows() : 0;
}

void GlEffectPainter::drawFacingSprite(const WorldPoint& at, uint64_t spriteId, int32_t row) {
    DebugSpriteDrawer* sheet = SpriteSheets::getInstance()->getSprite(spriteId);
    if (sheet == nullptr) return;
    const double size = sizeOf(*sheet);
    glPushMatrix();
    renderer.translateIso(static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z));
    glRotatef(-renderer.getCameraAngle(), 0.0f, 0.0f, 1.0f);
    glTranslatef(0.0f, sheet->getBottomTileOffset(static_cast<float>(size)), 0.0f);
    sheet->draw2d(0, static_cast<unsigned>(row), size);
    glPopMatrix();
}

void GlEffectPainter::drawTurnedSprite(const WorldPoint& at, float rotation, uint64_t spriteId, int32_t row) {
    DebugSpriteDrawer* sheet = SpriteSheets::getInstance()->getSprite(spriteId);
    if (sheet == nullptr) return;
    glPushMatrix();
    renderer.translateIso(static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z));
    glRotatef(rotation, 0.0f, 0.0f, 1.0f);
    sheet->draw2d(0, static_cast<unsigned>(row), sizeOf(*sheet));
    glPopMatrix();
}

void GlEffectPainter::drawText(const WorldPoint& at, const std::string& text, const Colour& colour) {
    glPushMatrix();
    renderer.translateIso(static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z));
    DebugTextDrawer::drawOutlinedText(text, {0.0f, 0.0f, 0.0f}, renderer.getCameraAngle(), colour);
    glPopMatrix();
}
