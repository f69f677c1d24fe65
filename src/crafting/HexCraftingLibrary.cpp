/*
 * Turns the entries of one crafting block into a recipe, stores it under the next free id and
 * answers look-ups by name or id. A block is parsed into a local recipe first, and only a complete
 * one reaches the two maps, one from name to id and one from id to recipe. Id 0 stands for "not
 * found" throughout, both in the answers given here and in those of the item and effect libraries
 * it asks.
 */
#include "crafting/HexCraftingLibrary.h"

#include "HexDefinitionMessages.h"

#include "graphics/HexVisualEffectLibrary.h"
#include "items/HexItemLibrary.h"

#include <stdexcept>

namespace {

// Reads "NAME,3" as three of NAME and a bare "NAME" as one. A count that is not a number makes
// std::stoi throw, which ends the whole block just as an unknown item does.
HexCraftingLibrary::CraftingIngredientDef readIngredient(const std::string& value) {
    const std::vector<std::string> pieces = HexFileLoader::splitString(value, ',');
    if (pieces.empty()) throw std::runtime_error("Error. Unknown item " + value + ".");
    HexCraftingLibrary::CraftingIngredientDef ingredient;
    ingredient.item_type_id = HexItemLibrary::getInstance()->getItemId(pieces[0]);
    ingredient.count = pieces.size() > 1 ? std::stoi(pieces[1]) : 1;
    if (ingredient.item_type_id == 0) throw std::runtime_error("Error. Unknown item " + pieces[0] + ".");
    return ingredient;
}

} // namespace

HexCraftingLibrary* HexCraftingLibrary::getInstance() {
    static HexCraftingLibrary instance;
    return &instance;
}

HexCraftingLibrary::HexCraftingLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_CRAFTING_FOLDER), "HexCraftingLibrary") {
    HexDefinitionMessages::set("HexCraftingLibrary",
                               {"Error. Duplicate crafting name %s.", "Error. Failed to parse crafting %s"});
}

bool HexCraftingLibrary::hasDefinition(const std::string& name) const { return craftingIds.contains(name); }

void HexCraftingLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    loadCraftingEntry(name, entries);
}

void HexCraftingLibrary::loadCraftingEntry(const std::string& name, const HexFileLoader::Entries& entries) {
    CraftingDef recipe;
    // Set before the entries are read, so a block without an EFFECT line keeps the default. If the
    // default name is not found the id stays 0 and the recipe simply has no effect; a name given
    // by EFFECT must exist.
    recipe.effect_id = HexVisualEffectLibrary::getInstance()->getVisualEffectId(std::string(DEFAULT_CRAFTING_EFFECT_NAME));
    // Built on the first call and reused. A colour without a line keeps the cost 0 that
    // CraftingDef starts with.
    static const std::map<std::string, ManaColor, std::less<>> manaKeys = {
        {"BLUE_MANA_COST", BLUE},   {"RED_MANA_COST", RED},     {"BROWN_MANA_COST", BROWN},
        {"WHITE_MANA_COST", WHITE}, {"BLACK_MANA_COST", BLACK},
    };
    for (const auto& [key, value] : entries) {
        // INPUT and OUTPUT append, so each such line adds an ingredient or product in order; the
        // other keys assign, so a later line replaces an earlier one.
        if (key == "INPUT") {
            recipe.inputs.push_back(readIngredient(value));
        } else if (key == "OUTPUT") {
            recipe.outputs.push_back(readIngredient(value));
        } else if (key == "EFFECT") {
            // Tested before the look-up, because an id of 0 coming from the look-up counts as an
            // unknown effect.
            if (value == "NONE") {
                recipe.effect_id = 0;
            } else {
                recipe.effect_id = HexVisualEffectLibrary::getInstance()->getVisualEffectId(value);
                if (recipe.effect_id == 0) throw std::runtime_error("Error. Unknown effect " + value + ".");
            }
        } else if (key == "CUSTOMIZABLE") {
            recipe.customizable = std::stoi(value) != 0;
        } else if (auto mana = manaKeys.find(key); mana != manaKeys.end()) {
            recipe.mana_costs[static_cast<size_t>(mana->second)] = std::stoi(value);
        } else if (key == "REWARD_EXPERIENCE") {
            recipe.experience_reward = std::stoi(value);
        } else {
            throw std::runtime_error("Error. Unknown property " + key + ".");
        }
    }
    // Reached only when no entry threw. Names are not checked for duplicates here; that is what
    // hasDefinition is for.
    craftingIds[name] = next_id;
    craftings[next_id] = std::move(recipe);
    ++next_id;
}

uint64_t HexCraftingLibrary::getCraftingId(const std::string& name) const {
    auto found = craftingIds.find(name);
    return found == craftingIds.end() ? 0 : found->second;
}

const HexCraftingLibrary::CraftingDef& HexCraftingLibrary::getCraftingDef(uint64_t id) const {
    // Static because a reference to it is returned and must outlive the call.
    static const CraftingDef invalid_def;
    auto found = craftings.find(id);
    return found == craftings.end() ? invalid_def : found->second;
}

// Walks the names, since the map is keyed the other way round; the cost grows with the number of
// recipes.
std::string HexCraftingLibrary::getCraftingName(uint64_t id) const {
    for (const auto& [name, recipeId] : craftingIds) {
        if (recipeId == id) return name;
    }
    return "invalid";
}
