/*
 * Turns a creature's status effects into what an icon field needs: groups by sprite, positions, a
 * remaining-time fraction and tooltip lines. buildIconGroups makes the groups that ringFraction
 * and tooltipTexts then read one at a time, while layoutEffectIcons needs only a count and a
 * width. extraHeight takes its answer from that same layout, so height and positions cannot
 * disagree. Nothing is kept between calls.
 */
#include "graphics/status/StatusEffectIcons.h"

#include "HexFileLoader.h"
#include "creatures/HexStatusEffectDescriptionManager.h"

#include <algorithm>

namespace StatusEffectIcons {

std::vector<IconGroup> buildIconGroups(const std::map<uint64_t, HexCreature::StatEffect>& effects) {
    std::vector<IconGroup> groups;
    std::map<uint64_t, size_t> indexOfIcon;
    for (const auto& [sourceId, effect] : effects) {
        if (effect.iconId == 0) continue;
        // The index stored is the one the new group gets from the push_back on the next line, so
        // the two must stay together. For an icon already seen, emplace changes nothing and found
        // leads to its existing group.
        auto [found, added] = indexOfIcon.emplace(effect.iconId, groups.size());
        if (added) groups.push_back(IconGroup{effect.iconId, {}});
        groups[found->second].effects.emplace_back(sourceId, effect);
    }
    return groups;
}

std::vector<HexDraw::vec2d> layoutEffectIcons(int count, double width) {
    std::vector<HexDraw::vec2d> positions;
    if (count <= 0) return positions;
    positions.reserve(static_cast<size_t>(count));
    // For a width of 200 this is 195 / 25.784, cut to 7 icons.
    const int perRow = static_cast<int>((width - 5) * ICONS_PER_WIDTH);
    const int p = perRow <= 0 ? 1 : perRow;
    int left = count;
    for (int row = 0; left > 0; ++row) {
        int capacity = p;
        double centreColumn = (p - 1) / 2.0;
        if (row % 2 == 1) {
            // With one icon per row, p - 1 would give odd rows no capacity and the loop would
            // never end.
            if (perRow < 2) {
                capacity = 1;
                centreColumn = 0;
            } else {
                capacity = p - 1;
                centreColumn = (p - 2) / 2.0;
            }
        }
        const int taken = std::min(left, capacity);
        // Ten icons at 7 per row leave 3 for the second row of 6: first is 1, and columns 1 to 3
        // lie 1.5, 0.5 and -0.5 spacings left of the centre.
        const int first = (capacity - taken) / 2;
        for (int j = first; j < first + taken; ++j) {
            positions.push_back({(j - centreColumn) * HORIZONTAL_SPACING, -row * ROW_SPACING});
        }
        left -= taken;
    }
    return positions;
}

double extraHeight(int count, double width) {
    if (count <= 0) return 0;
    return -layoutEffectIcons(count, width).back().y;
}

std::optional<double> ringFraction(const IconGroup& group, uint32_t now) {
    const HexCreature::StatEffect* longest = nullptr;
    for (const auto& [sourceId, effect] : group.effects) {
        if (effect.endTick == 0) return std::nullopt;
        if (longest == nullptr || effect.endTick > longest->endTick) longest = &effect;
    }
    if (longest == nullptr || longest->startTick >= longest->endTick) return std::nullopt;
    // Converting before subtracting keeps a tick past the end from wrapping around as unsigned; it
    // gives a negative share, clamped to 0. Start 100, end 300 and now 250 give 0.25.
    const double fraction = (static_cast<double>(longest->endTick) - static_cast<double>(now)) /
                            (static_cast<double>(longest->endTick) - static_cast<double>(longest->startTick));
    return std::clamp(fraction, 0.0, 1.0);
}

std::vector<std::string> tooltipTexts(const IconGroup& group, const HexStatusEffectDescriptionManager& descriptions) {
    std::vector<std::string> lines;
    for (const auto& [sourceId, effect] : group.effects) {
        std::string text = descriptions.getDescription(sourceId);
        if (text.empty()) text = descriptions.generateDescription(effect);
        for (std::string& piece : HexFileLoader::splitString(text, '\n')) lines.push_back(std::move(piece));
    }
    return lines;
}

} // namespace StatusEffectIcons
