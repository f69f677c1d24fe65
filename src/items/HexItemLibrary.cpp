/*
 * Turns text entries into item types and item types into live items. Each entry list is parsed
 * into a local Definition, and addDefinition spreads the result over maps that share the type id
 * as key, so a throw while parsing leaves those maps untouched. LOOT names are kept as text until
 * initialize_loot_map turns them into ids, which has to wait for the loot library. makeItem then
 * reads the maps, gives the new item its type's values, and replaces some of them with ids of
 * things made for that one item.
 */
#include "items/HexItemLibrary.h"

#include "HexDefinitionMessages.h"

#include "Diagnostics.h"
#include "HexIdMaker.h"
#include "HexStackTracer.h"
#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "combat/HexCombatHandler.h"
#include "combat/HexDiceBonusLibrary.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "graphics/PaletteLibrary.h"
#include "graphics/SpriteManager.h"
#include "items/HexContainer.h"
#include "items/HexContainerLimits.h"
#include "items/HexContainerManager.h"
#include "items/HexLootLibrary.h"
#include "terrain/HexTileLibrary.h"

#include <iostream>
#include <stdexcept>

namespace {

using P = HexItem::Property;

// Answers for type ids that name no type.
const HexItemLibrary::Properties properties{};
// The getters return references, so the empty answers need static lifetime; a local vector would
// leave the caller with a dangling reference.
const std::vector<uint64_t> no_abilities;
const std::vector<uint64_t> invalid_loots;

// Property slots hold 32 bits while ids have 64, so an id keeps its value only up to 2147483647.
int32_t toSlot(uint64_t id) { return static_cast<int32_t>(id); }

// Keys whose value is a plain base-10 integer stored in one slot.
const std::map<std::string, P, std::less<>>& integerKeys() {
    // Built on the first call and shared afterwards. A new plain number key needs only a line
    // here, because one branch of setItemProperties serves the whole table.
    static const std::map<std::string, P, std::less<>> keys = {
        {"WEIGHT", P::WEIGHT},
        {"MAX_STACK_SIZE", P::MAX_STACK_SIZE},
        {"CURRENT_STACK_SIZE", P::CURRENT_STACK_SIZE},
        {"CONTAINER_SIZE", P::CONTAINER_SIZE},
        {"ATTACK_RANGE", P::ATTACK_RANGE},
        {"ATTACK_PROJECTILE_DELAY", P::ATTACK_PROJECTILE_DELAY},
        {"BLOCKED_HEALTH", P::BLOCKED_HEALTH},
        {"BLOCKED_STAMINA", P::BLOCKED_STAMINA},
        {"BLOCKED_BLUE_MANA", P::BLOCKED_BLUE_MANA},
        {"BLOCKED_RED_MANA", P::BLOCKED_RED_MANA},
        {"BLOCKED_BROWN_MANA", P::BLOCKED_BROWN_MANA},
        {"BLOCKED_WHITE_MANA", P::BLOCKED_WHITE_MANA},
        {"BLOCKED_BLACK_MANA", P::BLOCKED_BLACK_MANA},
    };
    return keys;
}

// Keys whose value names a visual effect.
const std::map<std::string, P, std::less<>>& effectKeys() {
    // These values are names, not numbers: setItemProperties looks each one up and stores the
    // effect's id in the slot.
    static const std::map<std::string, P, std::less<>> keys = {
        {"EFFECT", P::EFFECT}, {"HIT_EFFECT", P::HIT_EFFECT}, {"DEFENSE_EFFECT", P::DEFENSE_EFFECT}};
    return keys;
}

} // namespace

HexItemLibrary* HexItemLibrary::getInstance() {
    static HexItemLibrary instance;
    return &instance;
}

HexItemLibrary::HexItemLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_ITEMS_FOLDER), "HexItemLibrary") {
    // Filed under the same library name that the base constructor received. The %s marks the place
    // of the item name.
    HexDefinitionMessages::set("HexItemLibrary", {"Error. Duplicate item name %s.", "Error. Failed to parse item %s"});
}

uint64_t HexItemLibrary::defineItem(const std::string& name, const HexFileLoader::Entries& entries) {
    loadItemEntry(name, entries);
    return getItemId(name);
}

void HexItemLibrary::setDefaultProperties(Properties& values) {
    for (uint32_t slot = 0; slot < HexItem::NUM_PROPERTIES; ++slot) {
        // Slot 14 keeps whatever the caller had there. setItemProperties clears it itself, and
        // makeItem passes an array that is already zeroed.
        if (slot != 14) values[slot] = 0;
    }
    // These must follow the loop, which would set them back to 0. VALID is 1 for every registered
    // type, because no key can change it, while the all-zero answer for an unknown id has 0 there.
    values[P::VALID] = 1;
    values[P::MAX_STACK_SIZE] = 1;
    values[P::CURRENT_STACK_SIZE] = 1;
    values[P::ATTACK_RANGE] = 1;
    values[P::ATTACK_PROJECTILE_DELAY] = 1;
}

bool HexItemLibrary::hasDefinition(const std::string& name) const { return itemIds.count(name) != 0; }

void HexItemLibrary::reportFailure(const std::string& name, const std::exception* error) {
    // A line of this library's own ("Error. Unknown property: KEY.") stands as
    // it is: start-up puts the entry and its file after it. Anything else (a
    // number reader's bare name) is told as the entry's failure.
    const std::string reason = error != nullptr ? HexDefinitionMessages::reasonOf(error->what()) : "";
    // Both spellings are tested because setItemProperties throws both: "Error. Unknown property:
    // ..." has a full stop, "Error: draw type ..." has a colon.
    if (reason.starts_with("Error. ") || reason.starts_with("Error: ")) {
        throw std::runtime_error(reason);
    }
    // Also reached with a null error, where the reason is empty and the item name is the only
    // detail.
    throw std::runtime_error(HexDefinitionMessages::withReason("Error. Failed to parse item " + name, reason));
}

// Writes the defaults first and then lets the entries overwrite them in order, so the last of
// several equal number keys wins, while ABILITY and LOOT lines add up. It fills only the
// Definition it is given, but strings, roll ids, dice bonuses and implicit abilities are created
// in other libraries on the way and are not taken back when a later entry throws.
void HexItemLibrary::setItemProperties(Definition& definition, uint64_t typeId, const HexFileLoader::Entries& entries) {
    Properties& values = definition.properties;
    setDefaultProperties(values);
    // Has to come after the defaults, which set TYPE to 0.
    values[P::TYPE] = toSlot(typeId);
    values[14] = 0;

    HexStringLibrary* strings = HexStringLibrary::getInstance();
    // Both texts are gathered from the whole entry list at once. The loop below must therefore
    // skip their keys, or they would end in the unknown property error. A missing or empty text
    // leaves the string id at 0, meaning none.
    if (std::string text = HexFileLoader::joinPropertyValues(entries, "DESCRIPTION"); !text.empty()) {
        definition.description = strings->addString(text);
    }
    if (std::string text = HexFileLoader::joinPropertyValues(entries, "PLURAL_DESCRIPTION"); !text.empty()) {
        definition.pluralDescription = strings->addString(text);
    }

    // The slot's value alone cannot tell a DICE_TYPE line from the default 0, so the flag records
    // whether one was read.
    bool diceTypeGiven = false;
    for (const auto& [key, value] : entries) {
        if (key == "DESCRIPTION" || key == "PLURAL_DESCRIPTION") {
            continue;
        }
        if (auto integer = integerKeys().find(key); integer != integerKeys().end()) {
            // std::stoi throws for text without a leading number and for values outside int, which
            // ends the parsing of this item.
            values[integer->second] = std::stoi(value);
            // Checked while the slot still holds a count; in a finished item the same slot holds a
            // container id. Zero passes and means no container.
            if (integer->second == P::CONTAINER_SIZE &&
                (values[P::CONTAINER_SIZE] < 0 || values[P::CONTAINER_SIZE] > MAX_CONTAINER_SLOTS)) {
                // A container has a slot count, never a negative one, and no
                // more slots than a saved game may give it back.
                throw std::runtime_error("Error. Invalid container size: " + value + ".");
            }
        } else if (auto effect = effectKeys().find(key); effect != effectKeys().end()) {
            values[effect->second] = toSlot(HexVisualEffectLibrary::getInstance()->getVisualEffectId(value));
        } else if (key == "SLOT_TYPE") {
            values[P::SLOT_TYPE] = static_cast<int32_t>(HexFileLoader::readItemSlot(value));
        } else if (key == "GRAPHICS") {
            values[P::GRAPHICS] = toSlot(SpriteManager::getInstance()->getImageId(value));
        } else if (key == "DRAW_TYPE") {
            // NORMAL needs no action because the flag starts false. Any other word is an error, so
            // a misspelling cannot pass as the default.
            if (value == "DIRECTIONAL") {
                definition.directional = true;
            } else if (value != "NORMAL") {
                throw std::runtime_error("Error: draw type " + value + " is invalid.");
            }
        } else if (key == "STACK_POSITION") {
            // Follows the DRAW_TYPE pattern: TOP is the default and only BOTTOM sets the flag.
            if (value == "BOTTOM") {
                definition.bottomStack = true;
            } else if (value != "TOP") {
                throw std::runtime_error("Error: stack position " + value + " is invalid.");
            }
        } else if (key == "PALETTE_SET") {
            // Kept outside the property slots; addDefinition records it only when it is not 0.
            definition.paletteSet = PaletteLibrary::getInstance()->getPaletteSetId(value);
        } else if (key == "TILE_ID") {
            values[P::TILE_ID] = toSlot(HexTileLibrary::getInstance()->getTileId(value));
        } else if (key == "ATTACK_TYPE") {
            values[P::ATTACK_TYPE] = static_cast<int32_t>(HexFileLoader::readAttackType(value));
        } else if (key == "DICE_TYPE") {
            values[P::DICE_TYPE] = static_cast<int32_t>(HexFileLoader::readDiceType(value));
            diceTypeGiven = true;
        } else if (key == "ATTACK_DAMAGE") {
            // Roll ids come from the global id maker, not from nextId, so the rolls of all types
            // can share one map. If the key is repeated, both rolls stay in the map and attackRoll
            // names the last.
            const uint64_t rollId = HexIdMaker::getInstance()->getUniqueId();
            definition.rolls[rollId] = HexDiceRoll::parse(value);
            definition.attackRoll = rollId;
        } else if (key == "DEFENSE_BONUS") {
            const uint64_t rollId = HexIdMaker::getInstance()->getUniqueId();
            const HexDiceRoll roll = HexDiceRoll::parse(value);
            definition.rolls[rollId] = roll;
            definition.defenseRoll = rollId;
            // A defence bonus works through an ability: the roll is registered as a dice bonus,
            // and the bonus id becomes the value of a passive STAT_DICE_BONUS ability. That
            // ability joins the list like one named by an ABILITY line, so addAbilitiesToItem
            // needs no special case for it.
            const uint64_t bonusId = HexDiceBonusLibrary::getInstance()->addDefenseDiceBonus(roll);
            const uint64_t abilityId = HexAbilityLibrary::getInstance()->createImplicitPassiveStatAbility(
                HexCreature::VALID, HexCreature::STAT_DICE_BONUS, static_cast<int32_t>(bonusId));
            definition.abilities.push_back(abilityId);
            definition.implicitAbility = abilityId;
        } else if (key == "ABILITY") {
            const uint64_t abilityId = HexAbilityLibrary::getInstance()->getAbilityId(value);
            // The ability library answers 0 for an unknown name. Stopping here keeps that 0 out of
            // the list from which makeItem later builds abilities.
            if (abilityId == 0) {
                throw std::runtime_error("Error. Unknown ability: " + value + ".");
            }
            definition.abilities.push_back(abilityId);
        } else if (key == "LOOT") {
            // Only the name is stored, since it is resolved later by initialize_loot_map; a wrong
            // name is therefore not noticed at this point.
            definition.lootNames.push_back(value);
        } else {
            throw std::runtime_error("Error. Unknown property: " + key + ".");
        }
    }
    // Runs after the loop because ATTACK_TYPE may stand anywhere among the entries. Without an
    // ATTACK_TYPE line the slot is still 0, and the dice type follows from the attack type with
    // that value.
    if (!diceTypeGiven) {
        const auto attackType = static_cast<HexCombatHandler::AttackType>(values[P::ATTACK_TYPE]);
        values[P::DICE_TYPE] = static_cast<int32_t>(HexCombatHandler::getWeaponDiceType(attackType));
    }
}

void HexItemLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    // The id is only read here and is counted up in the last line, so an entry that throws uses
    // none. With nextId at 5, a failed entry leaves it at 5 and the next good one becomes type 5.
    const uint64_t typeId = nextId;
    Definition definition;
    setItemProperties(definition, typeId, entries);

    itemIds[name] = typeId;
    typeProperties[typeId] = definition.properties;
    // Stored even when the list is empty. The vector is moved, so definition.abilities must not be
    // read after this line.
    abilityTypes[typeId] = std::move(definition.abilities);
    // From here on a table gets an entry only when there is something to record. The getters
    // answer a missing entry with 0, false or an empty result, so absence and "none" look the same
    // to callers.
    if (definition.paletteSet != 0) paletteSets[typeId] = definition.paletteSet;
    if (definition.directional) directionalTypes.insert(typeId);
    if (definition.bottomStack) bottomStackTypes.insert(typeId);
    if (definition.description != 0) descriptions[typeId] = definition.description;
    if (definition.pluralDescription != 0) pluralDescriptions[typeId] = definition.pluralDescription;
    if (!definition.lootNames.empty()) lootNames[typeId] = std::move(definition.lootNames);
    diceRolls.insert(definition.rolls.begin(), definition.rolls.end());
    if (definition.attackRoll != 0) attackRollIds[typeId] = definition.attackRoll;
    if (definition.defenseRoll != 0) defenseRollIds[typeId] = definition.defenseRoll;
    if (definition.implicitAbility != 0) implicitAbilities[typeId] = definition.implicitAbility;
    ++nextId;
}

void HexItemLibrary::initialize_loot_map() {
    for (const auto& [typeId, names] : lootNames) {
        for (const std::string& name : names) {
            const uint64_t lootId = HexLootLibrary::getInstance()->getLootId(name);
            // A wrong name costs only itself: the type's other names are still resolved. A type
            // with no valid name gets no entry, and getItemLoots gives the empty list.
            if (lootId == 0) {
                std::cout << "Error. Invalid LOOT name " << name << ".\n" << std::flush;
                continue;
            }
            lootIds[typeId].push_back(lootId);
        }
    }
    // Makes a second call harmless; with the names still present, each loot id would be appended
    // again.
    lootNames.clear();
}

uint64_t HexItemLibrary::getItemId(const std::string& name) const {
    auto found = itemIds.find(name);
    return found == itemIds.end() ? 0 : found->second;
}

std::string HexItemLibrary::getItemName(uint64_t typeId) const {
    // The map is ordered by name, so finding an id means walking through it; the cost grows with
    // the number of types.
    for (const auto& [name, id] : itemIds) {
        if (id == typeId) return name;
    }
    return "invalid";
}

const HexItemLibrary::Properties& HexItemLibrary::getItemTypeProperties(uint64_t typeId) const {
    auto found = typeProperties.find(typeId);
    return found == typeProperties.end() ? properties : found->second;
}

const std::vector<uint64_t>& HexItemLibrary::getItemAbilityTypes(uint64_t typeId) const {
    auto found = abilityTypes.find(typeId);
    return found == abilityTypes.end() ? no_abilities : found->second;
}

const std::vector<uint64_t>& HexItemLibrary::getItemLoots(uint64_t typeId) const {
    auto found = lootIds.find(typeId);
    return found == lootIds.end() ? invalid_loots : found->second;
}

std::string HexItemLibrary::getItemDescription(uint64_t typeId) const {
    auto found = descriptions.find(typeId);
    return found == descriptions.end() ? std::string() : HexStringLibrary::getInstance()->getString(found->second);
}

std::string HexItemLibrary::getItemPluralDescription(uint64_t typeId) const {
    auto found = pluralDescriptions.find(typeId);
    return found == pluralDescriptions.end() ? std::string()
                                             : HexStringLibrary::getInstance()->getString(found->second);
}

namespace {
// Zero can stand for "none" because addDefinition never stores a 0 in the tables read through this
// function.
uint64_t lookUp(const std::map<uint64_t, uint64_t>& table, uint64_t key) {
    auto found = table.find(key);
    return found == table.end() ? 0 : found->second;
}
} // namespace

uint64_t HexItemLibrary::getItemAttackRollId(uint64_t typeId) const { return lookUp(attackRollIds, typeId); }
uint64_t HexItemLibrary::getItemDefenseRollId(uint64_t typeId) const { return lookUp(defenseRollIds, typeId); }
uint64_t HexItemLibrary::getItemImplicitAbilityId(uint64_t typeId) const { return lookUp(implicitAbilities, typeId); }
uint64_t HexItemLibrary::getItemPaletteSetId(uint64_t typeId) const { return lookUp(paletteSets, typeId); }

const std::set<uint64_t>& HexItemLibrary::getItemsWithAbilityType(uint64_t abilityTypeId) {
    // Once an ability type has been asked for, its answer is final: types defined later do not
    // join it. Ask only after loading is complete.
    if (auto cached = itemsByAbility.find(abilityTypeId); cached != itemsByAbility.end()) {
        return cached->second;
    }
    // The index operator creates the entry before the search, so an ability that no type carries
    // is cached too, as an empty set. The returned reference stays valid when more entries are
    // added, because std::map does not move its elements.
    std::set<uint64_t>& entry = itemsByAbility[abilityTypeId];
    for (const auto& [typeId, abilities] : abilityTypes) {
        for (uint64_t ability : abilities) {
            if (ability == abilityTypeId) {
                entry.insert(typeId);
                // One match is enough, even when a type lists the same ability twice.
                break;
            }
        }
    }
    return entry;
}

// ---------------------------------------------------------------- making items

std::unique_ptr<HexItem> HexItemLibrary::makeItem(HexWorld* world, uint64_t typeId, bool recolour) const {
    auto item = std::make_unique<HexItem>();
    // An unknown id still yields a usable item, made from the defaults with TYPE 0. It returns
    // early, so it gets no container, abilities or recolouring.
    if (typeProperties.count(typeId) == 0) {
        DiagnosticLine("HexItemLibrary", "makeItem", 503)
            << "Error. Invalid item_id requested to be created " << "item_id: " << typeId << ' ';
        HexStackTracer::printStack(1);
        // The braces zero the array, which matters for slot 14, the one setDefaultProperties does
        // not write.
        Properties plain{};
        setDefaultProperties(plain);
        item->setAllProperties(plain);
        return item;
    }
    item->setAllProperties(getItemTypeProperties(typeId));
    // CONTAINER_SIZE changes meaning here. It arrives as the type's slot count and leaves as the
    // id of the item's own container, so the values must be set first and the count read before
    // the call. For example, a type with 20 slots whose new container has id 731 gives an item
    // holding 731.
    addContainerToItem(world, item.get(), item->getProperty(P::CONTAINER_SIZE));
    addAbilitiesToItem(world, item.get(), typeId);

    const uint64_t paletteSet = getItemPaletteSetId(typeId);
    CustomizedSpriteHandler* sprites = world != nullptr ? world->getCustomizedSpriteHandler() : nullptr;
    // All three conditions are needed; otherwise the item keeps the GRAPHICS value of its type.
    // Without a world there is no handler to register a sprite with.
    if (paletteSet != 0 && recolour && sprites != nullptr) {
        const std::vector<Color> colors = PaletteLibrary::getInstance()->generatePaletteFromSet(paletteSet);
        const uint64_t graphicsId = SpriteManager::getInstance()->getUniqueGraphicsId();
        // Each recoloured item gets a graphics id of its own, so its colours do not affect others
        // of the type. The old GRAPHICS value is the base image and has to be read before the next
        // statement replaces it.
        sprites->addCustomSpriteDefinition(graphicsId, static_cast<uint32_t>(item->getProperty(P::GRAPHICS)),
                                           colors);
        item->setProperty(P::GRAPHICS, toSlot(graphicsId));
    }
    return item;
}

void HexItemLibrary::addContainerToItem(HexWorld* world, HexItem* item, int32_t containerSize) const {
    if (containerSize <= 0 || world == nullptr || world->getContainerManager() == nullptr) {
        // Clears the slot even when a positive size was asked for but no container could be
        // registered. Otherwise the remaining slot count would be read as a container id.
        item->setProperty(P::CONTAINER_SIZE, 0);
        return;
    }
    auto container = std::make_unique<HexContainer>(containerSize, world);
    container->setItemOwner(item->getId());
    // Read before the container is moved into the manager, since the local pointer is empty
    // afterwards.
    const uint64_t containerId = container->getId();
    world->getContainerManager()->addContainer(std::move(container));
    item->setProperty(P::CONTAINER_SIZE, static_cast<int32_t>(containerId));
}

void HexItemLibrary::addAbilitiesToItem(HexWorld* world, HexItem* item, uint64_t typeId) const {
    HexAbilityLibrary* abilities = HexAbilityLibrary::getInstance();
    for (uint64_t abilityType : getItemAbilityTypes(typeId)) {
        std::unique_ptr<HexAbility> ability = abilities->makeAbility(world, abilityType, 0);
        // A mismatch is only reported; the loop goes on and attaches the ability it received.
        if (ability->getTypeId() != abilityType) {
            DiagnosticLine("HexItemLibrary", "addAbilitiesToItem", 462)
                << "Failed to create ability " << abilities->getAbilityName(abilityType);
        }
        // The world takes ownership and the item holds just the id, so the id must be read before
        // the move.
        const uint64_t abilityId = ability->getId();
        if (world != nullptr) {
            world->addAbility(std::move(ability));
        }
        item->addAbility(abilityId);
    }
}
