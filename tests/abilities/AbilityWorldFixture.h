// A flat server world with the shipped tiles, abilities and items loaded into
// the process-wide libraries, for the tests of ability use. Creatures get
// stamina, nutrition and blue and red mana that do not regenerate, and
// abilities are made through the library by name and handed to the world.
// InfoMessages collects the refusal texts with their colours.
#pragma once

#include "../items/ItemWorldFixture.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "events/SubscriptionLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ability_world {

using flat_world::EFFECTIVE;

// One INFO_MESSAGE_EVENT: the creature, the text and the colour.
struct Message {
    uint64_t creatureId;
    std::string text;
    int r, g, b;
    bool operator==(const Message&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Message& m) {
    return out << m.creatureId << " \"" << m.text << "\" (" << m.r << "," << m.g << "," << m.b << ")";
}

class InfoMessages {
public:
    InfoMessages()
        : subscription(EventHandler::subscribeToEvent(
              HexEvent::INFO_MESSAGE_EVENT,
              [this](HexEvent* event) {
                  messages.push_back(
                      {event->getValue<uint64_t>(HexEvent::CREATURE_ID), event->getValue<std::string>(HexEvent::TEXT),
                       event->getValue<uint8_t>(HexEvent::COLOR_R), event->getValue<uint8_t>(HexEvent::COLOR_G),
                       event->getValue<uint8_t>(HexEvent::COLOR_B)});
              },
              subscriptionLabel())) {}
    std::vector<Message> take() { return std::exchange(messages, {}); }

private:
    std::vector<Message> messages;
    std::unique_ptr<EventSubscription> subscription;
};

// A refusal as the player sees it: to the creature, in the refusal colour.
inline Message refusal(uint64_t creatureId, const std::string& text) {
    return {creatureId, text, HexAbility::MESSAGE_RED, HexAbility::MESSAGE_GREEN, HexAbility::MESSAGE_BLUE};
}

class AbilityWorldTest : public item_world::ItemWorldTest {
protected:
    // A living creature with 20 stamina, 10 nutrition, 10 blue and 10 red mana.
    HexCreature* addCaster(uint64_t id, const HexCoord& pos) {
        HexCreature* creature = addCreature(id, pos);
        using C = HexCreature;
        for (auto [max, current] :
             {std::pair{C::MAX_STAMINA, C::CURRENT_STAMINA}, std::pair{C::MAX_NUTRITION, C::CURRENT_NUTRITION},
              std::pair{C::MAX_BLUE_MANA, C::CURRENT_BLUE_MANA}, std::pair{C::MAX_RED_MANA, C::CURRENT_RED_MANA}}) {
            // Into the base too: the server rebuilds the effective values from it.
            for (auto layer : {C::BASE_PROPERTIES, EFFECTIVE}) {
                creature->setProperty(max, 100, layer);
                creature->setProperty(current, max == C::MAX_STAMINA ? 20 : 10, layer);
            }
        }
        drain();
        return creature;
    }
    // An instance of the shipped ability type, registered with the world.
    HexAbility* makeAbility(const std::string& name) {
        const uint64_t typeId = HexAbilityLibrary::getInstance()->getAbilityId(name);
        EXPECT_NE(typeId, 0u) << "no shipped ability " << name;
        return addAbility(HexAbilityLibrary::getInstance()->makeAbility(&world, typeId, 0));
    }
    HexAbility* addAbility(std::unique_ptr<HexAbility> ability) {
        HexAbility* raw = ability.get();
        world.addAbility(std::move(ability));
        return raw;
    }
    static void requestUse(uint64_t creatureId, uint64_t abilityId, uint64_t targetId = 0) {
        EventHandler::addEvent(
            HexEvent::makeAbilityUseRequestEvent(creatureId, abilityId, HexCoord(1, 2, 3), HexFace::Face(6), targetId));
        drain();
    }
    static int32_t value(const HexCreature* creature, HexCreature::Property property) {
        return creature->getProperty(property, EFFECTIVE);
    }
};

} // namespace ability_world
