// The crafting recipes of "../data/crafting": each turns input items, with
// counts, from a creature's inventory into output items, may cost mana of the
// five colours, may reward experience, plays a visual effect where the
// products appear and may pass the recolouring of a consumed ingredient on to
// its products.
//
// Recipe ids are 1, 2, 3... in loading order (files in sorted path order,
// blocks by name); a failed or duplicate block takes no id. A bad block is
// reported and skipped. Loaded once on the main thread after the item and
// visual-effect libraries; read without locks afterwards.
#pragma once

#include "HexDefinitionLibrary.h"
#include "kinds/ManaColor.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class HexCraftingLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_CRAFTING_FOLDER = "../data/crafting";
    static constexpr std::string_view DEFAULT_CRAFTING_EFFECT_NAME = "white_clink";

    struct CraftingIngredientDef {
        uint64_t item_type_id = 0;
        int32_t count = 1;
    };

    struct CraftingDef {
        std::vector<CraftingIngredientDef> inputs;
        std::vector<CraftingIngredientDef> outputs;
        std::array<int32_t, MANA_COLOR_COUNT> mana_costs{}; // indexed by ManaColor
        int32_t experience_reward = 0;
        bool customizable = false;
        uint64_t effect_id = 0; // 0: none
    };

    // The process-wide library, made empty on first use.
    static HexCraftingLibrary* getInstance();
    // A library of its own; tests make their own.
    HexCraftingLibrary();

    void loadCraftings(const std::string& folder) { loadFolder(folder); }
    void loadCraftingFile(const std::string& path) { loadFile(path); }
    // Builds one recipe and registers it; throws on the first bad line and
    // then registers nothing.
    void loadCraftingEntry(const std::string& name, const HexFileLoader::Entries& entries);

    uint64_t getCraftingId(const std::string& name) const; // 0 for an unknown name
    const CraftingDef& getCraftingDef(uint64_t id) const;  // the empty recipe for an unknown id
    const std::map<uint64_t, CraftingDef>& getAllCraftings() const { return craftings; }
    std::string getCraftingName(uint64_t id) const; // "invalid" for an unknown id

protected:
    bool hasDefinition(const std::string& name) const override;
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    uint64_t next_id = 1;
    std::map<std::string, uint64_t> craftingIds; // name -> recipe id
    std::map<uint64_t, CraftingDef> craftings;   // recipe id -> recipe
};
