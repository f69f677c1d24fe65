/*
 * Turns blocks of tile names and step counts into cost tables and finds them by id or name.
 * addDefinition fills a table through readPathCost and then stores it under the next id, in two
 * maps that share that id. Ids start at 1, which leaves 0 to mean no profile.
 */
#include "pathfinding/HexPathCostProfileLibrary.h"

#include "HexDefinitionMessages.h"

#include "terrain/HexTileLibrary.h"

#include <cmath>
#include <limits>
#include <stdexcept>

HexPathCostProfileLibrary* HexPathCostProfileLibrary::getInstance() {
    static HexPathCostProfileLibrary instance;
    return &instance;
}

HexPathCostProfileLibrary::HexPathCostProfileLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_PATH_COST_PROFILES_FOLDER), "HexPathCostProfileLibrary") {
    HexDefinitionMessages::set("HexPathCostProfileLibrary",
                               {"Error. Duplicate path_cost_profile name %s.",
                                "Error. Failed to parse path_cost_profile %s"});
}

uint64_t HexPathCostProfileLibrary::definePathCostProfile(const std::string& name,
                                                          const HexFileLoader::Entries& entries) {
    // A duplicate is reported and answers 0, though the name has an id.
    const bool duplicate = hasDefinition(name);
    // The name is checked before this call because afterwards a newly defined one has an id too.
    loadBlockOutsideFiles(name, entries);
    return duplicate ? 0 : getPathCostProfileId(name);
}

// The text "1.5" gives 150, and "0.125" gives 12.5 hundredths, rounded to 13.
int32_t HexPathCostProfileLibrary::readPathCost(const std::string& value) {
    if (value == NEVER_WORD) {
        return NEVER;
    }
    std::size_t used = 0;
    const float steps = std::stof(value, &used); // throws "stof" when no number starts the text
    // The 32-bit maximum becomes 2147483648 as a float, one too many, which is why the upper bound
    // below is strict.
    const float hundredths = steps * 100.0f;
    // The table holds -1 or a non-negative 32-bit cost: infinity, not-a-number
    // and sums past the 32-bit range are refused like a negative number.
    const bool fits = std::isfinite(hundredths) && hundredths >= 0.0f &&
                      hundredths < static_cast<float>(std::numeric_limits<int32_t>::max());
    // stof stops at the first character it cannot use: for "2x" it reads one of two characters, so
    // the text is refused.
    if (used != value.size() || !fits) {
        throw std::runtime_error("Error. Invalid path cost " + value +
                                 ", expected a non negative number of steps or " + std::string(NEVER_WORD) + ".");
    }
    return static_cast<int32_t>(std::lround(hundredths));
}

bool HexPathCostProfileLibrary::hasDefinition(const std::string& name) const { return names.count(name) != 0; }

void HexPathCostProfileLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    CostTable table{};
    for (const auto& [tileName, value] : entries) {
        const uint64_t tileId = tiles->getTileId(tileName);
        if (tileId == 0 || tileId >= table.size()) {
            throw std::runtime_error("Error. Unknown tile " + tileName + ".");
        }
        table[tileId] = readPathCost(value);
    }
    // Nothing is stored until every entry has passed, so a throw above leaves both maps and nextId
    // as they were.
    names[name] = nextId;
    tables[nextId] = table;
    ++nextId;
}

uint64_t HexPathCostProfileLibrary::getPathCostProfileId(const std::string& name) const {
    auto found = names.find(name);
    return found != names.end() ? found->second : 0;
}

std::string HexPathCostProfileLibrary::getPathCostProfileName(uint64_t id) const {
    for (const auto& [name, profileId] : names) {
        if (profileId == id) {
            return name;
        }
    }
    return "none";
}

const HexPathCostProfileLibrary::CostTable& HexPathCostProfileLibrary::getPathCostProfile(uint64_t id) const {
    static const CostTable empty{};
    auto found = tables.find(id);
    // Map nodes stay put when others are inserted, so a reference to a stored table survives later
    // definitions.
    return found != tables.end() ? found->second : empty;
}
