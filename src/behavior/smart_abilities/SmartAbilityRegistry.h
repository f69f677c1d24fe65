// The process-wide table from ability kind keyword (the TYPE of a definition)
// to its smart handler. Kinds without a handler are never chosen by
// computer-controlled creatures through the smart path. Built on first use;
// never changes afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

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
    // Stores the handler under the keyword, replacing an earlier one.
    void registerHandler(const std::string& keyword, std::unique_ptr<SmartAbilityHandler> handler);

    std::map<std::string, std::unique_ptr<SmartAbilityHandler>> handlers;
};
