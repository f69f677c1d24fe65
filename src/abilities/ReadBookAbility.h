// The book ability kind (TYPE READ_BOOK): a use opens the book window of the
// user on the ability's pages. Its target type (TARGET_READ, by which the
// interface knows a book) and its delay group are fixed. It learns the item
// that carries it from ABILITY_ITEM_ADD_EVENT.
//
// Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class ReadBookAbility : public HexAbility {
public:
    ReadBookAbility(HexWorld* world, uint64_t typeId, uint64_t iconId, uint64_t instanceId,
                    std::vector<std::string> pages);
    ~ReadBookAbility() override;

    // Reads a READ_BOOK definition (one PAGE line per page) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // The pages in reading order, for the book window.
    const std::vector<std::string>& getPages() const { return pages; }
    uint64_t getItemId() const { return itemId; }
    void processAbilityAddEvent(HexEvent* event);

protected:
    // Prints who opened which book and posts OPEN_BOOK_EVENT.
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    std::vector<std::string> pages;
    uint64_t itemId = 0; // the carrying item, 0 until known
    std::unique_ptr<EventSubscription> itemAddSubscription;
};
