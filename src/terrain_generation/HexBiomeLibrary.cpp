/*
 * Turns biome definitions into property records under numeric ids and answers lookups by name or
 * id. Tile and loot names are resolved to ids while a definition is read, so the tile and loot
 * libraries must know them by then; an unknown name or a formula that does not compile throws
 * before the biome is stored. Ground tiles have their formula checked and dropped, while scenery
 * keeps the compiled form, which getSceneryWeight evaluates later through two variables shared by
 * all formulas.
 */
#include "terrain_generation/HexBiomeLibrary.h"

#include "HexDefinitionMessages.h"

#include "HexFormula.h"
#include "items/HexLootLibrary.h"
#include "terrain/HexTileLibrary.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <set>
#include <stdexcept>

namespace {

// The variables every compiled scenery formula reads. Formulas are compiled
// once at load but evaluated at each location, so they are bound to these
// and getSceneryWeight sets them before each evaluation.
double formulaThreat = 0;
double formulaHeight = 0;

// Compiled formulas read the variables through these addresses, so both have to outlive them, as
// file-level variables do.
const te_binding FORMULA_VARIABLES[] = {
    {HexBiomeLibrary::THREAT_VARIABLE.data(), &formulaThreat},
    {HexBiomeLibrary::HEIGHT_VARIABLE.data(), &formulaHeight},
};

// Id 0 means an unknown name. Throwing here keeps a misspelt loot name from passing for the
// default of 0.
uint64_t lootIdOf(const std::string& name) {
    const uint64_t id = HexLootLibrary::getInstance()->getLootId(name);
    if (id == 0) throw std::runtime_error("Error: invalid loot name: " + name + ".");
    return id;
}

} // namespace

namespace {

// The entry, once its formula compiles: a ground tile's formula is not used,
// but one that is no formula (a word, a typing error) is as wrong there.
HexBiomeLibrary::TileDef checkedFormula(HexBiomeLibrary::TileDef entry) {
    // The 2 is the number of entries in FORMULA_VARIABLES and has to change with it, here and in
    // loadSceneryDef.
    te_node* compiled = te_compile(entry.formula.c_str(), FORMULA_VARIABLES, 2, nullptr);
    if (compiled == nullptr) throw std::runtime_error("Invalid formula.");
    // Only whether it compiles matters here. The entry's own compiled pointer stays empty, so
    // getSceneryWeight would return 0 for it.
    te_free(compiled);
    return entry;
}

// The keys setBiomeProperties reads.
const std::set<std::string, std::less<>> BIOME_KEYS = {
    "TOP_TILE",      "INNER_TILE",      "SCENERY",         "MAX_SIZE",       "SURFACE_THREAT_LEVEL",
    "CHANCE_WEIGHT", "SPAWNER_DENSITY", "DEAD_END_SPAWNER_DENSITY", "SCENERY_DENSITY", "LOOT",
    "CONTAINER_LOOT",
};

}  // namespace

HexBiomeLibrary* HexBiomeLibrary::getInstance() {
    static HexBiomeLibrary instance;
    return &instance;
}

HexBiomeLibrary::HexBiomeLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_BIOMES_FOLDER), "HexBiomeLibrary") {
    HexDefinitionMessages::set("HexBiomeLibrary",
                               {"Error. Duplicate biome_name name %s.", "Error. Failed to parse biome %s"});
}

void HexBiomeLibrary::setDefaultProperties(BiomeProperties& properties) {
    properties.maxSize = 1000000000;
    properties.surfaceThreatLevel = 0;
    properties.spawnerDensity = 0.01;
    properties.deadEndSpawnerDensity = 0.25;
    properties.sceneryDensity = 0.05;
    properties.loot = 0;
}

void HexBiomeLibrary::setBiomeProperties(BiomeProperties& properties, const HexFileLoader::Entries& entries) {
    // Defaults go in first so that the entries can override them; set after the loop, they would
    // wipe out what was read.
    setDefaultProperties(properties);
    // Tile, scenery and container loot keys may come several times and each adds to a list; for
    // the other keys a later entry replaces an earlier one.
    for (const auto& [key, value] : entries) {
        if (key == "TOP_TILE") {
            properties.topTiles.push_back(checkedFormula(loadTileDef(value)));
        } else if (key == "INNER_TILE") {
            properties.innerTiles.push_back(checkedFormula(loadTileDef(value)));
        } else if (key == "SCENERY") {
            properties.scenery.push_back(loadSceneryDef(value));
        } else if (key == "MAX_SIZE") {
            // std::stoi throws when the text does not start with a number or the number does not
            // fit an int, but it ignores what follows: "12abc" gives 12.
            properties.maxSize = std::stoi(value);
        } else if (key == "SURFACE_THREAT_LEVEL") {
            properties.surfaceThreatLevel = std::stoi(value);
        } else if (key == "CHANCE_WEIGHT") {
            properties.chanceWeight = std::stoi(value);
        } else if (key == "SPAWNER_DENSITY") {
            properties.spawnerDensity = std::stod(value);
        } else if (key == "DEAD_END_SPAWNER_DENSITY") {
            properties.deadEndSpawnerDensity = std::stod(value);
        } else if (key == "SCENERY_DENSITY") {
            properties.sceneryDensity = std::stod(value);
        } else if (key == "LOOT") {
            properties.loot = lootIdOf(value);
        } else if (key == "CONTAINER_LOOT") {
            properties.containerLoot.push_back(lootIdOf(value));
        }
        // Any other key is reported by addDefinition and otherwise ignored.
    }
}

// The text is a tile name, a formula and an optional headroom: "stone,1,3" gives the id of stone,
// the formula "1" and a headroom of 3. As the commas separate the pieces, a formula cannot contain
// one.
HexBiomeLibrary::TileDef HexBiomeLibrary::loadTileDef(const std::string& text) {
    const std::vector<std::string> pieces = HexFileLoader::splitString(text, ',');
    if (pieces.size() < 2) throw std::runtime_error("Error: invalid scenery parameters: " + text + ".");
    TileDef entry;
    entry.tileId = HexTileLibrary::getInstance()->getTileId(pieces[0]);
    entry.formula = pieces[1];
    if (pieces.size() > 2) entry.headroom = std::stoi(pieces[2]);
    if (entry.tileId == 0) throw std::runtime_error("Error: invalid tile name: " + text + ".");
    return entry;
}

HexBiomeLibrary::TileDef HexBiomeLibrary::loadSceneryDef(const std::string& text) {
    TileDef entry = loadTileDef(text);
    te_node* compiled = te_compile(entry.formula.c_str(), FORMULA_VARIABLES, 2, nullptr);
    if (compiled == nullptr) throw std::runtime_error("Invalid formula.");
    // Copies of the entry share the compiled formula, and the last one to go frees it with
    // te_free.
    entry.compiled = std::shared_ptr<te_node>(compiled, te_free);
    return entry;
}

uint32_t HexBiomeLibrary::getSceneryWeight(const TileDef& entry, double threat, double height) {
    if (!entry.compiled) return 0;
    formulaThreat = threat;
    formulaHeight = height;
    // Scaling turns fractions into whole weights: a result of 0.25 becomes 2500, while anything
    // below 0.0001 is cut to 0.
    const double weight = 10000.0 * te_eval(entry.compiled.get());
    // Also false for not-a-number.
    if (!(weight > 0)) return 0;
    constexpr double LARGEST = std::numeric_limits<uint32_t>::max();
    // Converting a double beyond the range of uint32_t is undefined in C++, so large and infinite
    // results stop at the maximum.
    return weight >= LARGEST ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(weight);
}

bool HexBiomeLibrary::hasDefinition(const std::string& name) const {
    return biomeIds.contains(name);
}

void HexBiomeLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    BiomeProperties properties;
    // Runs before any member changes, so a definition that throws uses up no id and adds nothing
    // to the total weight.
    setBiomeProperties(properties, entries);
    for (const auto& [key, value] : entries) {
        if (!BIOME_KEYS.contains(key)) reportSkipped(name, "Error. Unknown property " + key + ".");
    }
    // Has to come before properties is moved into the map.
    totalBiomesWeights += properties.chanceWeight;
    biomeIds[name] = currentId;
    biomes[currentId] = std::move(properties);
    ++currentId;
}

uint64_t HexBiomeLibrary::getBiomeId(const std::string& name) const {
    auto found = biomeIds.find(name);
    return found == biomeIds.end() ? 0 : found->second;
}

const HexBiomeLibrary::BiomeProperties& HexBiomeLibrary::getBiome(uint64_t id) const {
    // Made on first use: it needs the tile library's "stone".
    static const BiomeProperties fallback = [] {
        BiomeProperties biome;
        TileDef stone;
        stone.tileId = HexTileLibrary::getInstance()->getTileId("stone");
        // This stone has no compiled formula, so its scenery weight is 0.
        biome.scenery.push_back(stone);
        biome.topTiles.push_back(stone);
        biome.innerTiles.push_back(stone);
        biome.maxSize = 0;
        biome.spawnerDensity = 0;
        biome.deadEndSpawnerDensity = 0;
        biome.sceneryDensity = 0;
        return biome;
    }();
    // An unknown id gets the stone fallback instead of an error, so the returned reference is
    // valid for any id.
    auto found = biomes.find(id);
    return found == biomes.end() ? fallback : found->second;
}

std::string HexBiomeLibrary::getBiomeName(uint64_t id) const {
    // The map is keyed by name, so finding an id means walking through it.
    for (const auto& [name, biomeId] : biomeIds)
        if (biomeId == id) return name;
    return "invalid";
}
