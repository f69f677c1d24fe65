/*
 * Holds one owned sheet per mask type in a map built on first use; a pointer from get stays good
 * only until its type is initialised again, which destroys the old sheet.
 */
#include "graphics/sprites/TileMask.h"

#include "graphics/DebugSpriteDrawer.h"

#include <map>
#include <memory>

namespace TileMask {

namespace {
std::map<MaskType, std::unique_ptr<DebugSpriteDrawer>>& tileMasks() {
    static std::map<MaskType, std::unique_ptr<DebugSpriteDrawer>> masks;
    return masks;
}
} // namespace

void initialize(MaskType type, const std::string& path) {
    auto sheet = std::make_unique<DebugSpriteDrawer>();
    sheet->loadImage(path, {});
    tileMasks()[type] = std::move(sheet);
}

DebugSpriteDrawer* get(MaskType type) {
    auto found = tileMasks().find(type);
    return found == tileMasks().end() ? nullptr : found->second.get();
}

} // namespace TileMask
