// The status window's effect icons as plain computations: the creature's stat
// effects grouped by icon sprite (one hexagonal icon per distinct sprite), the
// icons packed in offset rows like the cells of a hex grid under the bars,
// the remaining-time ring of a group and the tooltip text of a group. The
// status window (DebugStatusMenu) rebuilds all of it from the creature's
// effects at every draw and mouse move, so an effect that starts or ends
// shows at once and nothing is cached.
#pragma once

#include "creatures/HexCreature.h"
#include "graphics/drawing/HexDraw.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class HexStatusEffectDescriptionManager;

namespace StatusEffectIcons {

inline constexpr double HORIZONTAL_SPACING = 25.784;  // pixels between icon centres in a row
inline constexpr double ROW_SPACING = 22.328944;      // pixels between rows
inline constexpr double ICONS_PER_WIDTH = 0.038783741855414215; // 1 / HORIZONTAL_SPACING
inline constexpr double ICON_RADIUS = 12;             // pixels, the unit hexagon's scale
inline constexpr float HOVER_RADIUS_SQUARED = 144;    // a pointer closer than 12 px hovers the icon
inline constexpr int FIRST_ROW_BELOW_TOP = 233;       // pixels under the window's top edge

// The effects that show one icon sprite, in ascending source id.
struct IconGroup {
    uint64_t iconId = 0;
    std::vector<std::pair<uint64_t, HexCreature::StatEffect>> effects; // (source id, effect)
};

// One group per distinct non-zero icon id, in order of first appearance in
// the ascending walk over the effects; effects without an icon are left out.
std::vector<IconGroup> buildIconGroups(const std::map<uint64_t, HexCreature::StatEffect>& effects);

// Centres of count icons relative to the top centre of the icon field, for a
// window width pixels wide: even rows hold as many icons as the width allows
// (at least one), odd rows one fewer and half a spacing in, short last rows centred.
std::vector<HexDraw::vec2d> layoutEffectIcons(int count, double width);

// How far the icon field reaches below its first row: 0 without icons.
double extraHeight(int count, double width);

// The share of the ring still shown at game tick now, from 0 to 1, or none
// when a group effect has no end (end tick 0) or the longest-lasting effect
// has no positive duration.
std::optional<double> ringFraction(const IconGroup& group, uint32_t now);

// The tooltip lines of a group: each effect's stored description, else its
// composed one, split at line feeds.
std::vector<std::string> tooltipTexts(const IconGroup& group, const HexStatusEffectDescriptionManager& descriptions);

} // namespace StatusEffectIcons
