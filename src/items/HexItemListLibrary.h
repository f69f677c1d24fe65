// Named groups of item types from "../data/item_lists" (a creature's diet,
// the stock of a room, a loadout, the items a behaviour may use), and unnamed
// lists added while worlds run (the items a crafting task works on). Each
// list has an id and is held both as a set of item type ids (membership and
// counting) and as the ordered list as written, repeats kept (preferences).
//
// List ids are 1, 2, 3...: named lists in loading order (files in sorted path
// order, blocks by name), run-time lists after them from the same counter. A
// block that fails is reported and skipped; loading goes on. Loaded once on
// the main thread after the item definitions; addItemList runs on the main
// thread; look-ups are read without locks.
#pragma once

#include "HexDefinitionLibrary.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class HexItemLibrary;

class HexItemListLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_ITEM_LISTS_FOLDER = "../data/item_lists";

    // The process-wide library, made empty on first use.
    static HexItemListLibrary* getInstance();
    // A library of its own that resolves names through the given item library
    // (the process-wide one when null); tests make their own.
    explicit HexItemListLibrary(const HexItemLibrary* items = nullptr);

    void loadItemLists(const std::string& folder) { loadFolder(folder); }
    void loadItemListFile(const std::string& path) { loadFile(path); }
    void loadItemListEntry(const std::string& name, const HexFileLoader::Entries& entries) { loadBlock(name, entries); }
    // loadItemListEntry, then the id of the name (0 when it is not registered).
    uint64_t defineItemList(const std::string& name, const HexFileLoader::Entries& entries);
    // The item types named by the entries' keys: the set and the file-order
    // list. A name no item type has prints "Error. Invalid item name <name>"
    // and is skipped.
    std::pair<std::set<uint64_t>, std::vector<uint64_t>> makeItemList(const HexFileLoader::Entries& entries) const;
    // Registers an unnamed list, order and repeats kept; returns its id.
    uint64_t addItemList(const std::vector<uint64_t>& itemTypes);

    uint64_t getItemListId(const std::string& name) const;               // 0 for an unknown name
    const std::set<uint64_t>& getItemList(uint64_t listId) const;        // empty for an unknown id
    const std::vector<uint64_t>& getItemOrderedList(uint64_t listId) const; // empty for an unknown id
    std::string getItemListName(uint64_t listId) const;                  // "UNKNOWN_NAME" for unnamed or unknown

protected:
    bool hasDefinition(const std::string& name) const override;
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    const HexItemLibrary* items;                            // resolves item names (not owned)
    uint64_t nextId = 1;                                    // id of the next list, named or not
    std::map<std::string, uint64_t> listIds;                // list name -> list id (named lists only)
    std::map<uint64_t, std::set<uint64_t>> sets;            // list id -> item type ids
    std::map<uint64_t, std::vector<uint64_t>> orderedLists; // list id -> item type ids as given
};
