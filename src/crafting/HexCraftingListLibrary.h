// Named lists of crafting recipes from "../data/crafting_lists", such as
// everything one crafting ability can make. Each line of a list names a
// recipe by its key (a value after a colon is ignored). Recipe names are
// resolved while the lists load, so the recipe library loads first.
//
// List ids are 1, 2, 3... in loading order; a duplicate list takes no id, a
// list whose recipes are all unknown still loads, empty. Loaded once on the
// main thread; read without locks afterwards.
#pragma once

#include "HexDefinitionLibrary.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class HexCraftingLibrary;

class HexCraftingListLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_CRAFTING_LISTS_FOLDER = "../data/crafting_lists";

    // The process-wide library, made empty on first use.
    static HexCraftingListLibrary* getInstance();
    // A library of its own that resolves recipe names through the given
    // recipe library (the process-wide one when null); tests make their own.
    explicit HexCraftingListLibrary(const HexCraftingLibrary* recipes = nullptr);

    void loadCraftingLists(const std::string& folder) { loadFolder(folder); }
    void loadCraftingListFile(const std::string& path) { loadFile(path); }
    // The recipe ids the keys name, in order, without repeats; an unknown or
    // repeated name prints its line and is skipped.
    std::vector<uint64_t> makeCraftingList(const HexFileLoader::Entries& entries) const;

    uint64_t getCraftingListId(const std::string& name) const;           // 0 for an unknown name
    const std::vector<uint64_t>& getCraftingList(uint64_t id) const;      // empty for an unknown id
    const std::map<uint64_t, std::vector<uint64_t>>& getAllCraftingLists() const { return lists; }

protected:
    bool hasDefinition(const std::string& name) const override;
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    const HexCraftingLibrary* recipes; // resolves recipe names (not owned)
    uint64_t next_id = 1;
    std::map<std::string, uint64_t> listIds;         // name -> list id
    std::map<uint64_t, std::vector<uint64_t>> lists; // list id -> recipe ids
};
