// The process-wide table from ability kind keyword (the TYPE of a definition)
// to its smart handler. Kinds without a handler are never chosen by
// computer-controlled creatures through the smart path. Built on first use;
// never changes afterwards.
//
// Every smart firing asks for the handler of each of the creature's
// abilities, so the answers by type id are kept in a table, emptied whenever
// the ability library's TYPE keywords change.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SmartAbilityHandler;

class SmartAbilityRegistry {
public:
    static SmartAbilityRegistry* getInstance();

    // The handler of the type's kind keyword (exact, case-sensitive); null for
    // a kind without one or a type the ability library does not know.
    SmartAbilityHandler* getHandler(uint64_t abilityTypeId) const;
    // The handler under a keyword; null when none.
    SmartAbilityHandler* getHandler(const std::string& keyword) const;
    std::size_t size() const { return handlers.size(); }

private:
    SmartAbilityRegistry();
    // Type ids at and past this are looked up every time.
    static constexpr uint64_t CACHED_TYPE_IDS = 1 << 16;

    // One answer of the table.
    struct KnownHandler {
        SmartAbilityHandler* handler = nullptr;
        bool known = false; // whether handler is the answer for the type id
    };

    // Stores the handler under the keyword, replacing an earlier one.
    void registerHandler(const std::string& keyword, std::unique_ptr<SmartAbilityHandler> handler);
    // The look-up through the type's keyword.
    SmartAbilityHandler* findHandler(uint64_t abilityTypeId) const;

    std::map<std::string, std::unique_ptr<SmartAbilityHandler>> handlers;
    mutable std::vector<KnownHandler> handlersByType; // by type id
    mutable uint64_t kindChangesSeen = 0;              // the library's count the table was filled under
};
