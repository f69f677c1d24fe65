// The figure the player composes in the character creation window: a body
// sprite recoloured with the chosen colours and, drawn over it, an optional
// overlay (the hair) recoloured the same way, both as high as the preview.
// Turning the mouse wheel over it turns the figure through the six facings of
// the sheet. The recoloured sheets live in the sprite sheets (SpriteSheets)
// under two fixed ids that every preview shares (only one exists at a time). Owned,
// placed and drawn by the character creation window; posts no events.
//
// Main thread only; draw and the setters that rebuild a sheet need the GL
// context current.
#pragma once

#include "graphics/Color.h"
#include "graphics/interface/DebugInterfaceMenuI.h"

#include <cstdint>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;

class PlayerPreviewMenu : public DebugInterfaceMenuI {
public:
    // The registry ids of the recoloured body and overlay sheets.
    static constexpr uint64_t CUSTOM_BASE_SPRITE_ID = 4294967295ULL;
    static constexpr uint64_t CUSTOM_EXTRA_SPRITE_ID = 4294967294ULL;

    explicit PlayerPreviewMenu(uint64_t baseSprite);
    ~PlayerPreviewMenu() override;

    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    using DebugInterfaceMenuI::setBorders;
    void draw() override;

    // Each rebuilds its recoloured sheet at once (one image load).
    void setBaseSprite(uint64_t sprite);
    void setColorPalette(const std::vector<Color>& colors);
    // The overlay takes the body's colours; 0 shows no overlay.
    void setExtraSprite(uint64_t sprite);
    void setExtraColorPalette(const std::vector<Color>& colors);

    uint64_t getShownBaseSprite() const { return shownBaseSprite; }
    uint64_t getShownExtraSprite() const { return shownExtraSprite; }
    const std::vector<Color>& getExtraPalette() const { return extraPalette; }
    int getDirection() const { return direction; }
    bool isHovered() const { return hovered; }

    void processMouseMoveEvent(HexEvent* event);
    void processMouseScrollEvent(HexEvent* event);

private:
    uint64_t baseSprite;           // the body sheet as loaded from disk
    uint64_t extraSprite = 0;      // the overlay sheet; 0 none
    uint64_t shownBaseSprite;      // drawn for the body
    uint64_t shownExtraSprite = 0; // drawn for the overlay; 0 nothing
    bool hovered = false;          // the pointer was inside at the last move
    int direction = 0;             // frame column 0..5
    std::vector<Color> palette;
    std::vector<Color> extraPalette;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
