#include "saving/HexCreatureLoader.h"

#include "saving/SavedEntityFile.h"
#include "saving/SavedFileReader.h"
#include "HexStringLibrary.h"
#include "HexIdMaker.h"
#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "behavior/HexBrainLibrary.h"
#include "behavior/jobs/HexJobManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexMoveProfileLibrary.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "graphics/SpriteManager.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemListLibrary.h"
#include "items/HexLootLibrary.h"
#include "saving/SaveSerializer.h"
#include "creatures/HexCreatureMasterManager.h"
#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

using Properties = HexCreature::Properties;
constexpr auto BASE = HexCreature::BASE_PROPERTIES;
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// Definition ids are stored in signed 32-bit properties.
uint64_t idOf(int32_t value) { return static_cast<uint64_t>(static_cast<uint32_t>(value)); }
int32_t propertyOf(uint64_t id) { return static_cast<int32_t>(static_cast<uint32_t>(id)); }

// The movement state is not kept: a loaded creature stands still until its
// brain moves it again.
std::string creaturePropertiesToString(Properties values) {
    values[HexCreature::MOVE_STATE] = 0;
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) {
            text += ',';
        }
        text += std::to_string(values[i]);
    }
    return text;
}

Properties stringToCreatureProperties(const std::string& text) {
    const std::vector<std::string> pieces = HexFileLoader::splitString(text, ',');
    Properties values{};
    if (pieces.size() != values.size()) {
        throw std::runtime_error("Error: invalid creature properties: " + text + ".");
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<int32_t>(SaveSerializer::stringToUnsigned32(pieces[i]));
    }
    return values;
}

// A sprite is written only when it has a name the registry can give back.
std::string imageName(int32_t value) {
    if (value == 0) {
        return {};
    }
    const std::string name = SpriteManager::getInstance()->getImageName(idOf(value));
    return name == SpriteManager::INVALID_NAME ? std::string() : name;
}

// One property that the file also carries by name: its key without the
// "base_" prefix, how the name is written and how it is read back.
struct NamedProperty {
    const char* key;
    HexCreature::Property property;
    std::string (*write)(int32_t value); // empty text: the line is left out
    uint64_t (*read)(const std::string& name);
    bool optional; // left out when write gives the empty text
};

const NamedProperty NAMED_PROPERTIES[] = {
    {"name", HexCreature::NAME, [](int32_t v) { return HexStringLibrary::getInstance()->getString(idOf(v)); },
     [](const std::string& n) { return HexStringLibrary::getInstance()->addString(n); }, false},
    {"type", HexCreature::TYPE, [](int32_t v) { return HexCreatureLibrary::getInstance()->getCreatureName(idOf(v)); },
     [](const std::string& n) { return HexCreatureLibrary::getInstance()->getCreatureId(n); }, false},
    {"brain", HexCreature::BRAIN, [](int32_t v) { return HexBrainLibrary::getInstance()->getBrainName(idOf(v)); },
     [](const std::string& n) { return HexBrainLibrary::getInstance()->getBrainId(n); }, false},
    {"corpse", HexCreature::CORPSE, [](int32_t v) { return HexItemLibrary::getInstance()->getItemName(idOf(v)); },
     [](const std::string& n) { return HexItemLibrary::getInstance()->getItemId(n); }, false},
    {"loot", HexCreature::LOOT, [](int32_t v) { return HexLootLibrary::getInstance()->getLootName(idOf(v)); },
     [](const std::string& n) { return HexLootLibrary::getInstance()->getLootId(n); }, false},
    {"diet", HexCreature::DIET,
     [](int32_t v) { return HexItemListLibrary::getInstance()->getItemListName(idOf(v)); },
     [](const std::string& n) { return HexItemListLibrary::getInstance()->getItemListId(n); }, false},
    {"blood", HexCreature::BLOOD, [](int32_t v) { return HexItemLibrary::getInstance()->getItemName(idOf(v)); },
     [](const std::string& n) { return HexItemLibrary::getInstance()->getItemId(n); }, false},
    {"graphics", HexCreature::GRAPHICS_ID, &imageName,
     [](const std::string& n) { return SpriteManager::getInstance()->getImageId(n); }, true},
    {"attack_effect", HexCreature::ATTACK_EFFECT_ID,
     [](int32_t v) { return SaveSerializer::visualEffectToString(idOf(v)); }, &SaveSerializer::stringToVisualEffect,
     false},
    {"attack_hit_effect", HexCreature::ATTACK_HIT_EFFECT_ID,
     [](int32_t v) { return SaveSerializer::visualEffectToString(idOf(v)); }, &SaveSerializer::stringToVisualEffect,
     false},
    {"defense_effect", HexCreature::DEFENSE_EFFECT_ID,
     [](int32_t v) { return SaveSerializer::visualEffectToString(idOf(v)); }, &SaveSerializer::stringToVisualEffect,
     false},
    {"extra_graphics", HexCreature::EXTRA_GRAPHICS_ID, &imageName,
     [](const std::string& n) { return SpriteManager::getInstance()->getImageId(n); }, true},
    {"move_profile", HexCreature::MOVE_PROFILE,
     [](int32_t v) { return HexMoveProfileLibrary::getInstance()->getMoveProfileName(idOf(v)); },
     [](const std::string& n) { return HexMoveProfileLibrary::getInstance()->getMoveProfileId(n); }, false},
};

const std::string BASE_PREFIX = "base_";

// What the libraries' name look-ups give for an id they hold no name for.
const std::string UNNAMED = "invalid";

} // namespace

HexCreatureLoader::HexCreatureLoader(HexWorld* world) : world(world) {}

HexFileLoader::Entries HexCreatureLoader::createCreatureEntry(const HexCreature* creature) {
    HexFileLoader::Entries entries;
    entries.emplace_back("base", creaturePropertiesToString(creature->getAllProperties(BASE)));
    entries.emplace_back("active", creaturePropertiesToString(creature->getAllProperties(EFFECTIVE)));
    entries.emplace_back("pos", SaveSerializer::coordToString(creature->getPos()));
    for (const NamedProperty& named : NAMED_PROPERTIES) {
        const std::string baseName = named.write(creature->getProperty(named.property, BASE));
        const std::string name = named.write(creature->getProperty(named.property, EFFECTIVE));
        if (!named.optional || !baseName.empty()) {
            entries.emplace_back(BASE_PREFIX + named.key, baseName);
        }
        if (!named.optional || !name.empty()) {
            entries.emplace_back(named.key, name);
        }
    }
    if (world->getMainCreatures().count(creature->getId()) != 0) {
        entries.emplace_back("main_creature", "true");
    }
    const std::vector<uint64_t>& base = creature->getBaseAbilities();
    for (uint64_t abilityId : creature->getAbilities()) {
        if (std::find(base.begin(), base.end(), abilityId) != base.end()) {
            entries.emplace_back("base_ability", std::to_string(abilityId));
        } else if (!HexAbilityLibrary::getInstance()->isImplicitAbility(world->getAbility(abilityId)->getTypeId())) {
            // An implicit ability comes with the item that grants it.
            entries.emplace_back("ability", std::to_string(abilityId));
        }
    }
    if (const HexJobManager* jobs = world->getJobManager()) {
        if (const uint64_t job = jobs->getCreatureJob(creature->getId())) {
            entries.emplace_back("job", std::to_string(job));
        }
    }
    return entries;
}

bool HexCreatureLoader::saveCreaturesToDisk(const std::string& path) {
    HexFileLoader::FileContents sections;
    for (const auto& [id, creature] : world->getAllCreatures()) {
        // A destroyed creature waits a few ticks before it leaves the world;
        // it is no longer part of it (a logged-out player's group is in its
        // player folder), so it is not written, nor what it carries.
        if (!world->isCreatureLeaving(id)) {
            sections[std::to_string(id)] = createCreatureEntry(creature.get());
        }
    }
    return HexFileLoader::saveFileContents(path, sections);
}

bool HexCreatureLoader::savePlayerCreaturesToDisk(const std::string& path, const std::set<uint64_t>& creatureIds) {
    HexFileLoader::FileContents sections;
    for (uint64_t id : creatureIds) {
        sections[std::to_string(id)] = createCreatureEntry(world->getCreature(id));
    }
    return HexFileLoader::saveFileContents(path, sections);
}

void HexCreatureLoader::loadCreaturesFromDisk(const std::string& path) {
    SavedEntityFile::forEachSection(path, *world, [&](const std::string& name, const HexFileLoader::Entries& entries) {
        const SavedReadPlace::Section place(name);
        const uint64_t id = SavedReference::sectionId(name);
        SavedEntityFile::requireKeys(entries, {"base", "active", "pos"});
        auto creature = std::make_unique<HexCreature>(id, Properties{});
        HexCoord pos(0, 0, 0);
        bool mainCreature = false;
        uint64_t job = 0;
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            if (key == "base") {
                creature->setAllProperties(stringToCreatureProperties(value), BASE);
            } else if (key == "active") {
                creature->setAllProperties(stringToCreatureProperties(value), EFFECTIVE);
            } else if (key == "pos") {
                pos = SavedReference::cellInWorld(*world, value);
            } else if (key == "job") {
                job = SavedReference::valueId(value);
            } else if (key == "main_creature") {
                mainCreature = mainCreature || value == "true";
            } else if (key == "base_ability") {
                // The abilities are read first; a base ability is the
                // creature's own, never one that may have gone.
                const uint64_t abilityId = SavedReference::valueId(value);
                SavedReference::require(world->isAbility(abilityId), "ability", abilityId);
                creature->addBaseAbility(abilityId);
            } else if (key == "ability") {
                const uint64_t abilityId = SavedReference::valueId(value);
                if (world->isAbility(abilityId)) {
                    creature->addAbility(abilityId);
                }
            } else {
                const bool base = key.rfind(BASE_PREFIX, 0) == 0;
                const std::string plain = base ? key.substr(BASE_PREFIX.size()) : key;
                // A name is shown, typed in commands and sent to every
                // player: a name the game could have given, or none. Path
                // pieces ("../../x"), separators and control characters are
                // no name anyone gave.
                if (plain == "name" && !value.empty() && !HexCreatureMasterManager::isAcceptableName(value)) {
                    throw std::runtime_error("Error: invalid creature name.");
                }
                for (const NamedProperty& named : NAMED_PROPERTIES) {
                    if (plain == named.key) {
                        const uint64_t read = named.read(value);
                        // A type the library does not hold (a definition
                        // renamed or removed from the data) would make a
                        // creature of nothing, written back as "invalid":
                        // only the writer's own word for no type loads so.
                        if (named.property == HexCreature::TYPE && read == 0 && value != UNNAMED) {
                            throw std::runtime_error("Error: no creature type is named " + value + ".");
                        }
                        creature->setProperty(named.property, propertyOf(read), base ? BASE : EFFECTIVE);
                        break;
                    }
                }
            }
        }
        world->addCreature(std::move(creature));
        HexIdMaker::getInstance()->keepAheadOf(id);
        world->setCreature(id, pos);
        world->createCreatureBrain(id);
        // After the brain: its loadout behaviour follows the announcement.
        if (job != 0 && world->getJobManager() != nullptr) {
            world->getJobManager()->setCreatureJob(id, job);
        }
        if (mainCreature) {
            EventHandler::addEvent(HexEvent::makeMainCreatureCreatedEvent(id));
        }
    });
}
