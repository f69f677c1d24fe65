// A world full of what lives in it (creatures of every shipped type in their
// recoloured sprites, items on tiles, in bags inside bags, in inventories and
// stomachs, abilities that remember targets, holders and slaves with their
// former brains, usage counters, damage over time and raised tiles) is saved,
// loaded into a fresh world and saved again: the entity files must come out
// byte for byte the same, the loaded world must answer every question about
// its objects as the first, and what runs on ticks must resume on its ticks.
#include "../TemporaryFolder.h"
#include "../creatures/ShippedCreatureTypes.h"
#include "../items/ShippedLootAndCrafting.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/ControlCreatureAbility.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "abilities/LinkedTeleportAbility.h"
#include "abilities/MultiLevelAbility.h"
#include "abilities/RaiseCreatureAbility.h"
#include "abilities/StepTeleportAbility.h"
#include "control/RemoteCreatureHandler.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexCreatureMasterManager.h"
#include "creatures/HexDamageOverTimeManager.h"
#include "creatures/HexExperienceStatTracker.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "graphics/SpriteManager.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemCreatorManager.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "saving/CarriedContainerWalk.h"
#include "saving/HexTerrainFileLoader.h"
#include "saving/SaveFileHandler.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_effects/EffectAddTerrain.h"
#include "terrain_effects/HexEffectManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace fs = std::filesystem;

namespace {

constexpr auto BASE = HexCreature::BASE_PROPERTIES;
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// Sprite ids are kept in the signed 32-bit property slots.
uint64_t idOf(int32_t value) { return static_cast<uint64_t>(static_cast<uint32_t>(value)); }

// The files of a save that are compared between the first and the second save. Add a file here
// when a new kind of object gets one; creatures.txt is compared with its sprite numbers masked.
const char* const ENTITY_FILES[] = {
    "creatures.txt",     "creature_masters.txt", "experience_stats.txt", "containers.txt", "items.txt",
    "item_creators.txt", "abilities.txt",        "damage_over_time.txt", "effects.txt",    "custom_sprites.txt"};

// Recoloured sprites come back under new ids, handed out in the order of
// their names; the files name them, so only their numbers in the creatures'
// property arrays may differ.
constexpr std::size_t SPRITE_SLOTS[] = {HexCreature::GRAPHICS_ID, HexCreature::EXTRA_GRAPHICS_ID};

// Copies the text line by line and, in lines that hold a property array, replaces the sprite slots
// with a star. If slot 1 were such a slot, "    base: 5,9,7" would become "    base: 5,*,7". Other
// lines pass through unchanged, so a difference anywhere else still shows.
std::string withoutSpriteIds(const std::string& creatures) {
    std::string out;
    std::size_t start = 0;
    while (start < creatures.size()) {
        std::size_t end = creatures.find('\n', start);
        // A last line without a newline is taken too. The copy then ends in one, which does no
        // harm because both files compared go through this function.
        if (end == std::string::npos) end = creatures.size();
        std::string line = creatures.substr(start, end - start);
        for (const std::string prefix : {"    base: ", "    active: "}) {
            // Searching backwards from position 0 can match only at the start of the line.
            if (line.rfind(prefix, 0) != 0) continue;
            std::vector<std::string> pieces = HexFileLoader::splitString(line.substr(prefix.size()), ',');
            // at() throws when the array is shorter than a sprite slot, so a cut-off line ends the
            // test with an error.
            for (std::size_t slot : SPRITE_SLOTS) pieces.at(slot) = '*';
            line = prefix;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                if (i != 0) line += ',';
                line += pieces[i];
            }
        }
        out += line + '\n';
        start = end + 1;
    }
    return out;
}

// The ability must exist in the world, since its type is read from it.
bool isImplicit(HexWorld& world, uint64_t abilityId) {
    return HexAbilityLibrary::getInstance()->isImplicitAbility(world.getAbility(abilityId)->getTypeId());
}

// Keeps the order of the ids, which matters because the lists are compared element by element.
std::vector<uint64_t> withoutImplicit(HexWorld& world, const std::vector<uint64_t>& ids) {
    std::vector<uint64_t> kept;
    for (uint64_t id : ids) {
        if (!isImplicit(world, id)) kept.push_back(id);
    }
    return kept;
}

// What a world answers about its objects, in comparable form. Implicit
// abilities are made anew with fresh ids on loading, so they count by type.
struct WorldAnswers {
    struct Creature {
        // Both layers, with the move state and the sprite slots set to 0 by of().
        HexCreature::Properties base, effective;
        HexCoord pos;
        std::vector<uint64_t> abilities, baseAbilities;
        bool main;
        uint64_t master;
        std::vector<std::string> sprites; // base and effective graphics and extra graphics, by name
        bool operator==(const Creature&) const = default;
    };
    struct Item {
        // Where the item lies is told by location; the fields of the other kind of place hold
        // fixed defaults.
        HexItem::Properties properties;
        int32_t location;
        HexCoord pos;
        uint64_t container;
        int32_t slot;
        std::vector<uint64_t> abilities; // the saved ones
        // The types of the item's implicit abilities, in the item's own order, in place of their
        // changing ids.
        std::vector<uint64_t> implicitTypes;
        uint64_t creator;
        bool operator==(const Item&) const = default;
    };
    struct Container {
        uint64_t ownerItem, ownerCreature;
        std::vector<uint64_t> slots;
        std::vector<HexContainer::ContainerSlotType> types;
        bool operator==(const Container&) const = default;
    };
    struct Ability {
        uint64_t type;
        std::vector<uint64_t> state; // the remembered ids of its kind
        // Filled for StepTeleportAbility alone; the other kinds keep the default cell.
        HexCoord target;
        bool operator==(const Ability&) const = default;
    };
    std::map<uint64_t, Creature> creatures;
    std::map<uint64_t, Item> items;
    std::map<uint64_t, Container> containers;
    std::map<uint64_t, Ability> abilities;
    // The items on each cell that holds some, in stack order, so a load that turned a stack over
    // would be noticed.
    std::map<HexCoord, std::vector<uint64_t>> stacks;
    std::map<uint64_t, HexExperienceStatTracker::ExperienceStats> stats;
    struct Slave {
        // The number of the brain the creature ran before it was enslaved.
        uint64_t formerBrain;
        HexCreatureMasterManager::ManaCosts costs;
        uint64_t icon;
        bool operator==(const Slave&) const = default;
    };
    std::map<uint64_t, Slave> slaves;
    struct DamageOverTime {
        uint64_t creature, source;
        int32_t dice;
        double damage;
        uint32_t decay;
        double decayValue;
        // The ticks are absolute, so a load that restarted an effect from the current tick would
        // show here.
        uint32_t interval, next, start, end;
        std::string icon, description, type;
        uint64_t iconId;
        bool blood;
        uint64_t effect;
        bool shown; // the creature shows its status icon
        bool operator==(const DamageOverTime&) const = default;
    };
    std::map<uint64_t, DamageOverTime> damageOverTime;
    struct RaisedTile {
        HexCoord pos;
        uint32_t duration, endTick;
        // The tile type the effect will put back, and the type standing there now.
        uint64_t original, current;
        bool operator==(const RaisedTile&) const = default;
    };
    std::map<uint64_t, RaisedTile> raisedTiles;

    // Takes a picture of the world by value, so it can be compared after that world is gone.
    // Handle the queued events first, or changes still on their way are missing from it. Two
    // pictures are equal when ids, contents and order agree.
    static WorldAnswers of(HexWorld& world) {
        WorldAnswers answers;
        for (const auto& [id, creature] : world.getAllCreatures()) {
            HexCreature::Properties base = creature->getAllProperties(BASE);
            HexCreature::Properties effective = creature->getAllProperties(EFFECTIVE);
            // The move state is left out of the comparison, in both layers.
            base[HexCreature::MOVE_STATE] = effective[HexCreature::MOVE_STATE] = 0;
            std::vector<std::string> sprites;
            // Each id is turned into its image name before the slot is cleared. The names come out
            // as graphics base and effective, then extra graphics base and effective.
            for (std::size_t slot : SPRITE_SLOTS) {
                for (HexCreature::Properties* layer : {&base, &effective}) {
                    sprites.push_back(SpriteManager::getInstance()->getImageName(idOf((*layer)[slot])));
                    (*layer)[slot] = 0;
                }
            }
            answers.creatures[id] = {base,
                                     effective,
                                     creature->getPos(),
                                     withoutImplicit(world, creature->getAbilities()),
                                     creature->getBaseAbilities(),
                                     world.getMainCreatures().count(id) != 0,
                                     world.getControlCreatureManager()->getMaster(id),
                                     sprites};
        }
        // Items are asked for the ids of their saved abilities but only for the types of the
        // implicit ones. A load that forgot an implicit ability, or made it twice, changes the
        // list of types.
        for (const auto& [id, item] : world.getAllItems()) {
            std::vector<uint64_t> implicitTypes;
            for (uint64_t abilityId : item->getAbilities()) {
                if (isImplicit(world, abilityId)) implicitTypes.push_back(world.getAbility(abilityId)->getTypeId());
            }
            // Only the place of the item's kind of place is meaningful.
            const bool onTerrain = item->getLocationType() == HexItem::ON_TERRAIN;
            answers.items[id] = {item->getAllProperties(),
                                 item->getLocationType(),
                                 onTerrain ? item->getPosTerrain() : HexCoord(),
                                 onTerrain ? 0 : item->getPosContainerId(),
                                 onTerrain ? 0 : item->getPosSlotNum(),
                                 withoutImplicit(world, item->getAbilities()),
                                 implicitTypes,
                                 world.getItemCreatorManager()->getCreator(id)};
            // Items sharing a cell write the same list again, which leaves one entry for the cell.
            if (item->getLocationType() == HexItem::ON_TERRAIN) {
                answers.stacks[item->getPosTerrain()] =
                    world.getTerrain()->getTile(item->getPosTerrain()).getItemsCopy();
            }
        }
        for (const auto& [id, container] : world.getContainerManager()->getAllContainers()) {
            answers.containers[id] = {container->getItemOwner(), container->getCreatureOwner(),
                                      container->getAllSlots(), container->getAllSlotsTypes()};
        }
        // Implicit abilities are skipped here because their ids differ after a load; the items
        // above vouch for them.
        for (const auto& [id, ability] : world.getAllAbilities()) {
            if (isImplicit(world, id)) continue;
            // Starts with the type alone; the casts below add what that kind remembers. A kind
            // without a branch is compared by its type only, so give a new kind with saved state
            // its own branch.
            Ability answer{ability->getTypeId(), {}, HexCoord()};
            if (auto* multi = dynamic_cast<MultiLevelAbility*>(ability.get())) {
                answer.state = {multi->getCurrentCreatureId(), multi->getCurrentAbilityId(),
                                multi->getCurrentAbilityTypeId()};
            } else if (auto* step = dynamic_cast<StepTeleportAbility*>(ability.get())) {
                answer.target = step->getTargetPos();
                // The flag is kept beside the cell, so that an unset target differs from one set
                // to the default cell.
                answer.state = {step->isTargetSet() ? 1u : 0u};
            } else if (auto* linked = dynamic_cast<LinkedTeleportAbility*>(ability.get())) {
                answer.state = {linked->getTargetItem()};
            } else if (auto* control = dynamic_cast<ControlCreatureAbility*>(ability.get())) {
                answer.state = control->getEnslavedCreatures();
            } else if (auto* raise = dynamic_cast<RaiseCreatureAbility*>(ability.get())) {
                answer.state = raise->getEnslavedCreatures();
            }
            answers.abilities[id] = answer;
        }
        answers.stats = world.getExperienceStatTracker()->getAllCreaturesStats();
        const HexCreatureMasterManager* masters = world.getControlCreatureManager();
        // The master manager keeps former brains, mana costs and icons in separate maps, all keyed
        // by the slave. at() throws if a slave is absent from one of them, so the maps are also
        // checked against each other.
        for (const auto& [slave, master] : masters->getAllMasters()) {
            answers.slaves[slave] = {masters->getAllOriginalBrains().at(slave),
                                     masters->getAllControlManaCosts().at(slave),
                                     masters->getAllControlIconIds().at(slave)};
        }
        // The last value asks the creature itself for the effect's id. It shows whether the load
        // has told the creature about the effect, and not just the manager.
        for (const auto& [id, dot] : world.getDamageOverTimeManager()->getAllEffects()) {
            answers.damageOverTime[id] = {dot.creature_id,
                                          dot.source_id,
                                          static_cast<int32_t>(dot.dice_type),
                                          dot.damage_per_tick,
                                          dot.decay_type,
                                          dot.decay_value,
                                          dot.tick_interval,
                                          dot.next_tick,
                                          dot.start_tick,
                                          dot.end_tick,
                                          dot.status_icon_name,
                                          dot.status_description,
                                          dot.type,
                                          dot.status_icon_id,
                                          dot.causes_blood,
                                          dot.visual_effect,
                                          world.getCreature(dot.creature_id)->getEffects().count(id) != 0};
        }
        for (const auto& [id, effect] : world.getEffectManager()->getAllEffects()) {
            // Counts on the effects in these worlds being EffectAddTerrain, the one kind
            // populate() adds. A test that adds another kind must sort it out here, since the cast
            // would give null.
            const auto* raised = dynamic_cast<const EffectAddTerrain*>(effect.get());
            answers.raisedTiles[id] = {raised->getPos(), raised->getDuration(), raised->getEndTick(),
                                       raised->getOriginalTypeId(),
                                       world.getTerrain()->getTile(raised->getPos()).getTypeId()};
        }
        return answers;
    }
};

// Gives each test a temporary folder with a bin and a saves folder, the shipped types, a fresh
// event handler and the clock at tick 1000. populate() fills a world with a fixed set of objects
// whose ids it leaves in the fields. The tests then save, load or log out and compare WorldAnswers
// taken before and after.
class EntityRoundTripTest : public testing::Test {
protected:
    TemporaryFolder folder;
    // The fields are built in this order: the path needs the folder, and argv[0] points into the
    // path's characters. No program lies there; the path only tells the worlds and the save
    // handlers where to find the saves folder.
    std::string executable = (folder.path() / "bin" / "quillmarsh").string();
    char* argv[1] = {executable.data()};

    void SetUp() override {
        // Before the creature types, which name their base images: recoloured
        // sprites are saved by the names of their bases.
        if (SpriteManager::getInstance()->getImageId("alpaca.png") == 0) {
            SpriteManager::getInstance()->loadImages(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics");
        }
        // The item and creature types have to be known before populate() looks them up by name.
        shipped::loadLootAndCrafting();
        loadShippedCreatureTypes();
        fs::create_directories(folder.path() / "bin");
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        // The tick numbers in the tests count from here: an interval of 25 strikes first at 1025,
        // and a duration of 40 ends at 1040.
        TickHandler::getInstance()->setTick(1000);
    }
    void TearDown() override { EventHandler::getInstance()->reset(); }

    // Builds a flat world of size 16 without reading a save. The result is kept and checked only
    // after the capture has ended, so that a failure message is not swallowed with the world's own
    // output.
    std::unique_ptr<HexWorld> makeWorld(const std::string& name) {
        auto world = std::make_unique<HexWorld>(16, true, name, 1, argv);
        testing::internal::CaptureStdout();
        const bool built = world->initializeWithoutEvents(FLAT_TERRAIN);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(built);
        drain();
        return world;
    }
    // Handles the events queued so far. Changes that travel as events show in the world only after
    // this.
    static void drain() { EventHandler::getInstance()->processEvents(); }

    // Id 0 stands for an unknown name. The check names the item, which a failure further on would
    // not.
    static uint64_t typeOf(const std::string& name) {
        const uint64_t id = HexItemLibrary::getInstance()->getItemId(name);
        EXPECT_NE(id, 0u) << name;
        return id;
    }
    // The pointer is taken before the item moves into the world, which owns it from then on. The
    // item lies nowhere yet; makeOn() and makeIn() put it somewhere.
    static HexItem* make(HexWorld& world, const std::string& name) {
        std::unique_ptr<HexItem> item = HexItemLibrary::getInstance()->makeItem(&world, typeOf(name), false);
        HexItem* raw = item.get();
        world.addItem(std::move(item));
        return raw;
    }
    static HexItem* makeOn(HexWorld& world, const std::string& name, const HexCoord& pos) {
        HexItem* item = make(world, name);
        world.getItemMovementHandler()->addItemToPos(item->getId(), pos, -1);
        return item;
    }
    // The movement handler may refuse a slot. The check catches that here, where the name is
    // known, and not later as a missing item.
    static HexItem* makeIn(HexWorld& world, const std::string& name, uint64_t container, int32_t slot) {
        HexItem* item = make(world, name);
        EXPECT_TRUE(world.getItemMovementHandler()->addItemToContainer(item->getId(), container, slot)) << name;
        return item;
    }
    // Gives the first ability of the wanted kind. If there is none it records a failure and
    // returns null; the callers use the result at once, so ask only for a kind that the item's
    // type carries.
    template <typename Kind>
    static Kind* abilityOf(HexWorld& world, const HexItem* item) {
        for (uint64_t id : item->getAbilities()) {
            if (auto* ability = dynamic_cast<Kind*>(world.getAbility(id))) return ability;
        }
        ADD_FAILURE() << "item carries no such ability";
        return nullptr;
    }
    template <typename Kind>
    static Kind* giveAbility(HexWorld& world, HexCreature* creature, const std::string& name) {
        const uint64_t type = HexAbilityLibrary::getInstance()->getAbilityId(name);
        EXPECT_NE(type, 0u) << name;
        std::unique_ptr<HexAbility> ability = HexAbilityLibrary::getInstance()->makeAbility(&world, type, 0);
        auto* kind = dynamic_cast<Kind*>(ability.get());
        EXPECT_NE(kind, nullptr) << name;
        // The id goes to the creature before the ability moves into the world. The returned
        // pointer stays good afterwards, because the move hands over the owner and not the object.
        creature->addAbility(ability->getId());
        world.addAbility(std::move(ability));
        return kind;
    }
    // The id of the creature's inventory container, from the effective properties; populate()
    // checks that the human has one before anything is put in.
    static uint64_t inventoryOf(const HexCreature* creature) {
        return static_cast<uint64_t>(creature->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE));
    }
    static uint64_t stomachOf(const HexCreature* creature) {
        return static_cast<uint64_t>(creature->getProperty(HexCreature::STOMACH_ID, EFFECTIVE));
    }

    // Creatures of every shipped type, with what they carry and know.
    void populate(HexWorld& world) {
        // Filled in the order of the names below, and later read by index: 0 is the alpaca, 2 the
        // human, 3 the goblin, 4 the skeleton.
        std::vector<HexCreature*> creatures;
        // The creatures stand in row 3 on columns 2, 4, 6, 8 and 10, so the human starts at 6,3,1.
        int32_t column = 2;
        for (const char* type : {"alpaca", "mama_llama", "human", "goblin", "skeleton"}) {
            const uint64_t typeId = HexCreatureLibrary::getInstance()->getCreatureId(type);
            // A failed ASSERT leaves only populate(). The tests therefore ask HasFatalFailure()
            // right after calling it.
            ASSERT_NE(typeId, 0u) << type;
            testing::internal::CaptureStdout();
            const uint64_t id = world.createCreature(typeId, HexCoord(column, 3, 1));
            testing::internal::GetCapturedStdout();
            creatures.push_back(world.getCreature(id));
            column += 2;
        }
        // Lets the events of the creations run before inventories and stomachs are looked up.
        drain();
        HexCreature* human = creatures[2];
        HexCreature* goblin = creatures[3];
        HexCreature* skeleton = creatures[4];
        humanId = human->getId();
        goblinId = goblin->getId();
        skeletonId = skeleton->getId();
        ASSERT_NE(inventoryOf(human), 0u);
        ASSERT_NE(stomachOf(goblin), 0u);

        // Three items stacked on one cell, a rune pad with its target, two
        // waystones linked to each other.
        const HexCoord cell(5, 5, 1);
        // The apple goes down first and so is at the front of the cell's stack; the test of the
        // crash picks it up from there.
        HexItem* apple = makeOn(world, "apple", cell);
        makeOn(world, "bread", cell);
        makeOn(world, "copper_sword", cell);
        HexItem* pad = makeOn(world, "rune_pad", HexCoord(7, 7, 1));
        abilityOf<StepTeleportAbility>(world, pad)->setTargetPos(HexCoord(9, 9, 1));
        // Both waystones must exist before either can be linked, since a link holds the other's
        // id.
        HexItem* first = makeOn(world, "waystone", HexCoord(8, 2, 1));
        HexItem* second = makeOn(world, "waystone", HexCoord(8, 9, 1));
        abilityOf<LinkedTeleportAbility>(world, first)->setTargetItem(second->getId());
        abilityOf<LinkedTeleportAbility>(world, second)->setTargetItem(first->getId());

        // A bag in the human's inventory holding a quiver of arrows, a wand
        // that raised the skeleton and a charm; armour with its implicit stats.
        HexItem* bag = makeIn(world, "leather_bag", inventoryOf(human), 4); // a hand slot
        // Each of the two bags must come with a container of its own, as the next items go inside
        // it.
        ASSERT_NE(bag->getContainerId(), 0u);
        HexItem* quiver = makeIn(world, "quiver", bag->getContainerId(), 0);
        ASSERT_NE(quiver->getContainerId(), 0u);
        makeIn(world, "arrow", quiver->getContainerId(), 1);
        HexItem* wand = makeIn(world, "bone_wand", bag->getContainerId(), 2);
        // The ability sits on an item two containers deep, so its remembered creature comes back
        // only if nested contents are loaded too.
        abilityOf<RaiseCreatureAbility>(world, wand)->setEnslavedCreatures({skeleton->getId()});
        // Slot 3 of the bag, where the test of the crash looks for the charm.
        makeIn(world, "bone_charm", bag->getContainerId(), 3);
        // Heavy armour would overload the human (carried weight counts
        // against stamina) and be dropped; it lies by the tile stack.
        makeOn(world, "leather_armor", HexCoord(5, 6, 1));
        // The one item carried by a slave. It must end up in the slaves folder when the human logs
        // out.
        makeIn(world, "raw_meat", stomachOf(goblin), 0);

        // The human dominates the goblin and holds a level of necromancy.
        giveAbility<ControlCreatureAbility>(world, human, "dominate_mind")->setEnslavedCreatures({goblin->getId()});
        auto* necromancy = giveAbility<MultiLevelAbility>(world, human, "necromancy");
        necromancy->setCurrentCreatureId(human->getId());
        // Points to an ability that belongs to the wand, not to the human itself, so this id
        // crosses from one object's ability to another's.
        necromancy->setCurrentAbilityId(wand->getAbilities().front());
        necromancy->setCurrentAbilityTypeId(HexAbilityLibrary::getInstance()->getAbilityId("raise_skeleton"));
        // The slaves keep the brains they ran before as their former brains,
        // which the file holds by number.
        world.getControlCreatureManager()->restoreEnslavement(
            human->getId(), goblin->getId(), 3, {2, 0, 0, 0, 1},
            SpriteManager::getInstance()->getImageId("dominate_mind.png"));
        // Differs from the goblin on purpose: no icon, and a negative mana cost that must keep its
        // sign through the file.
        world.getControlCreatureManager()->restoreEnslavement(human->getId(), skeleton->getId(), 4, {0, 0, 0, 0, -3},
                                                              0);
        world.getItemCreatorManager()->setCreator(apple->getId(), human->getId());
        // Three counters in different parts of the struct get a value, one of them negative; the
        // rest stay at their defaults.
        HexExperienceStatTracker::ExperienceStats stats;
        stats.health_spent = 12;
        stats.mana_missing[4] = -3;
        stats.spell_dice.uses = 7;
        world.getExperienceStatTracker()->setCreatureStats(human->getId(), stats);
        // The human becomes a main creature through an event, so the mark is there only after the
        // drain below.
        EventHandler::addEvent(HexEvent::makeMainCreatureCreatedEvent(human->getId()));
        drain();

        // The alpaca burns and bleeds; two tiles stand raised until 1040 and 1060.
        HexDamageOverTimeManager* burning = world.getDamageOverTimeManager();
        alpacaId = creatures[0]->getId();
        // Burns for 3.5 every 25 ticks over 300 ticks, losing 12.5 percent a time, with the human
        // as its source and an icon to show.
        burnId = burning->applyEffect(alpacaId, humanId, HexCombatHandler::SPELL_DICE, 3.5, 25, 300,
                                      HexDamageOverTimeManager::PERCENT, 12.5, "burning_icon.png", "Burning", "fire",
                                      false, 0);
        // The opposite in most respects: no source, no icon, linear decay, but with blood. Empty
        // texts and zero ids have to survive the file too.
        bleedId = burning->applyEffect(alpacaId, 0, HexCombatHandler::MEELE_DICE, 1, 40, 100,
                                       HexDamageOverTimeManager::LINEAR, 0.25, "", "", "", true, 0);
        const uint64_t stone = HexTileLibrary::getInstance()->getTileId("stone");
        // The raised tiles last 40 and 60 ticks from tick 1000. Two different ends show that each
        // effect keeps its own.
        for (const auto& [cell, duration] : {std::pair{raisedAt, 40u}, std::pair{HexCoord(13, 12, 1), 60u}}) {
            world.getEffectManager()->addEffect(std::make_unique<EffectAddTerrain>(&world, cell, stone, duration));
        }
        drain();
        // Checked after the last drain, since an event might still have thrown the bag out of the
        // hand. Later tests fetch it from this slot.
        ASSERT_EQ(world.getContainerManager()->getContainer(inventoryOf(human))->getItemOnSlot(4), bag->getId())
            << "the bag stays where it was put";
    }

    // Set by populate() and valid for the world filled last. The ids stay the same after a load or
    // a log-in, so tests use them on both sides.
    uint64_t humanId = 0, goblinId = 0, skeletonId = 0, alpacaId = 0, burnId = 0, bleedId = 0;
    const HexCoord raisedAt{12, 12, 1};

    // Goes through the ticks one by one, the last included: from 1000, runUntil(1039) sends 1001
    // to 1039. The clock is set before the event is queued, so a handler that asks for the tick
    // gets the one it is told about. Jumping ahead would skip the strikes and ends in between.
    static void runUntil(uint32_t last) {
        for (uint32_t tick = TickHandler::getInstance()->getTick() + 1; tick <= last; ++tick) {
            TickHandler::getInstance()->setTick(tick);
            EventHandler::addEvent(HexEvent::makeTickEvent(tick));
            drain();
        }
    }

    // Reads a file from the save folder of the named world.
    std::string fileOf(const std::string& world, const std::string& file) {
        return TemporaryFolder::read((folder.path() / "saves" / world / file).string());
    }

    // In a sound world every item it holds is listed in one place, a cell of
    // the terrain or a container's slot, and no place lists anything else.
    static void expectEachItemListedOnce(HexWorld& world) {
        // Counts how often each id is listed, over the whole terrain and all containers. The
        // counts are then compared in both directions: from the items to the lists, which finds
        // lost and doubled items, and from the lists to the items, which finds ids left behind.
        std::map<uint64_t, int> listed;
        const HexCoord2d size = world.getTerrain()->getSize();
        for (int32_t q = 0; q < size.q; ++q) {
            for (int32_t r = 0; r < size.r; ++r) {
                for (int32_t z = 0; z < HexTerrain::TERRAIN_HEIGHT; ++z) {
                    for (uint64_t id : world.getTerrain()->getTile(HexCoord(q, r, z)).getItemsCopy()) ++listed[id];
                }
            }
        }
        for (const auto& [containerId, container] : world.getContainerManager()->getAllContainers()) {
            for (uint64_t id : container->getAllSlots()) {
                // 0 marks an empty slot.
                if (id != 0) ++listed[id];
            }
        }
        for (const auto& [id, item] : world.getAllItems()) {
            // Items no longer marked valid are passed over, as they need not be listed; the second
            // loop makes sure that no place still lists one.
            if (item->getProperty(HexItem::VALID) != 1) continue;
            EXPECT_EQ(listed.count(id) != 0 ? listed.at(id) : 0, 1)
                << "item " << id << ", a "
                << HexItemLibrary::getInstance()->getItemName(idOf(item->getProperty(HexItem::TYPE)));
        }
        for (const auto& [id, count] : listed) {
            // Gives the shared invalid item for an id the world doesn't know, which is what the
            // check compares with.
            const HexItem* item = world.getItemThreadSafe(id);
            EXPECT_TRUE(item != HexItem::getInvalidItem() && item->getProperty(HexItem::VALID) == 1)
                << count << " places list item " << id << ", which the world does not hold";
        }
    }
};

TEST_F(EntityRoundTripTest, SaveLoadSaveGivesTheSameFilesAndTheSameWorld) {
    // Declared outside the block, because the first world is destroyed at its end and the
    // comparison comes after the load.
    WorldAnswers before;
    {
        std::unique_ptr<HexWorld> world = makeWorld("first");
        populate(*world);
        if (HasFatalFailure()) return;
        world->setWorldUid(std::string(100, 'm'));
        // Taken before the save, so that a save which changed the world would be caught as well.
        before = WorldAnswers::of(*world);
        SaveFileHandler handler(1, argv, "first");
        ASSERT_EQ(handler.saveWorld(world.get()), SaveFileHandler::SaveResult::SAVED);
        // The second world must start on a fresh event handler, without what the first one left in
        // it.
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
    }
    std::unique_ptr<HexWorld> loaded = makeWorld("second");
    // A started server reads the saved terrain when it builds its world,
    // before the save folder's files.
    HexTerrainFileLoader().loadFromDisk(folder.path() / "saves" / "first" / "terrain", loaded->getTerrain());
    // Loads from the folder first into a world called second. Its own save then goes to another
    // folder, and both sets of files can be compared.
    SaveFileHandler(1, argv, "first").loadWorld(loaded.get());
    drain();
    ASSERT_EQ(SaveFileHandler(1, argv, "second").saveWorld(loaded.get()), SaveFileHandler::SaveResult::SAVED);

    for (const char* file : ENTITY_FILES) {
        if (std::string(file) == "creatures.txt") {
            // Both sides are masked in the same way, so what remains is compared byte for byte.
            EXPECT_EQ(withoutSpriteIds(fileOf("first", file)), withoutSpriteIds(fileOf("second", file)));
        } else {
            EXPECT_EQ(fileOf("first", file), fileOf("second", file)) << file;
        }
    }
    // The world was not empty: every kind of object made it through.
    EXPECT_NE(fileOf("first", "abilities.txt").find("enslaved_creatures"), std::string::npos);
    // The type is written by name, not by number.
    EXPECT_NE(fileOf("first", "abilities.txt").find("current_ability_type_id: raise_skeleton"), std::string::npos)
        << fileOf("first", "abilities.txt");

    const WorldAnswers after = WorldAnswers::of(*loaded);
    EXPECT_EQ(before.creatures.size(), 5u);
    EXPECT_TRUE(before.creatures == after.creatures);
    // Repeats the comparison above field by field, so that a failure names the creature and the
    // part that differs.
    for (const auto& [id, creature] : before.creatures) {
        ASSERT_EQ(after.creatures.count(id), 1u) << id;
        EXPECT_TRUE(creature.base == after.creatures.at(id).base) << id;
        EXPECT_TRUE(creature.effective == after.creatures.at(id).effective) << id;
        EXPECT_EQ(creature.pos, after.creatures.at(id).pos) << id;
        EXPECT_EQ(creature.abilities, after.creatures.at(id).abilities) << id;
        EXPECT_EQ(creature.main, after.creatures.at(id).main) << id;
        EXPECT_EQ(creature.master, after.creatures.at(id).master) << id;
    }
    // Six on the ground with the pad and the waystones, five in and under the bag, the armour and
    // the raw meat: 6 + 5 + 1 + 1 = 13. The creatures bring no items of their own.
    EXPECT_EQ(before.items.size(), 13u);
    EXPECT_TRUE(before.items == after.items);
    for (const auto& [id, item] : before.items) {
        ASSERT_EQ(after.items.count(id), 1u) << id;
        EXPECT_TRUE(item == after.items.at(id)) << id;
    }
    EXPECT_TRUE(before.containers == after.containers);
    EXPECT_TRUE(before.abilities == after.abilities);
    EXPECT_EQ(before.stacks, after.stacks);
    EXPECT_TRUE(before.stats == after.stats);
    EXPECT_EQ(before.slaves.size(), 2u);
    // Makes sure the values are not 0, or the comparison below would also hold if both were lost.
    EXPECT_NE(before.slaves.at(goblinId).formerBrain, 0u);
    EXPECT_NE(before.slaves.at(goblinId).icon, 0u);
    EXPECT_TRUE(before.slaves == after.slaves);
    EXPECT_EQ(before.damageOverTime.size(), 2u);
    // The alpaca must show the icon before the save, or losing it on loading would go unnoticed.
    EXPECT_TRUE(before.damageOverTime.at(burnId).shown);
    EXPECT_TRUE(before.damageOverTime == after.damageOverTime);
    EXPECT_EQ(before.raisedTiles.size(), 2u);
    EXPECT_TRUE(before.raisedTiles == after.raisedTiles);
    // Some of the shipped creature types are recoloured, so the comparison of this file was not
    // one of two empty texts.
    EXPECT_FALSE(fileOf("first", "custom_sprites.txt").empty());

    // The loaded world goes on from the saved tick: the bleeding strikes at
    // 1040, the burning at 1025 and 1050 with its amount shrinking, the first
    // tile drops at 1040 and the second at 1060.
    ASSERT_EQ(TickHandler::getInstance()->getTick(), 1000u);
    std::vector<std::tuple<uint32_t, int32_t, bool>> strikes; // tick, amount, bleeds
    // The handle is kept in a variable so that the subscription lasts to the end of the test. Each
    // request is noted with the tick on the clock, which runUntil() has set before.
    auto recorder = EventHandler::subscribeToEvent(
        HexEvent::DIRECT_DAMAGE_REQUEST_EVENT,
        [&strikes](HexEvent* event) {
            strikes.emplace_back(TickHandler::getInstance()->getTick(),
                                 event->getValue<int32_t>(HexEvent::ATTACK_DAMAGE),
                                 event->getValue<bool>(HexEvent::CAUSES_BLOOD));
        },
        subscriptionLabel());
    const uint64_t stone = HexTileLibrary::getInstance()->getTileId("stone");
    // The last tick on which the first tile must still stand.
    runUntil(1039);
    EXPECT_EQ(loaded->getTerrain()->getTile(raisedAt).getTypeId(), stone);
    // Passes the end of the first tile at 1040 and the three strikes at 1025, 1040 and 1050, but
    // not the end of the second tile.
    runUntil(1050);
    EXPECT_NE(loaded->getTerrain()->getTile(raisedAt).getTypeId(), stone);
    // The map is ordered by id, so its first entry is taken as the effect that was added first,
    // the one at raisedAt. The tile must return to its own former type, not to just anything other
    // than stone.
    EXPECT_EQ(loaded->getTerrain()->getTile(raisedAt).getTypeId(), before.raisedTiles.begin()->second.original);
    EXPECT_EQ(loaded->getTerrain()->getTile(HexCoord(13, 12, 1)).getTypeId(), stone);
    // The burning starts at 3.5, which is dealt as 4; less 12.5 percent that is 3.0625, dealt as
    // 3. The bleeding deals its 1 at 1040 and is next due at 1080.
    EXPECT_EQ(strikes,
              (std::vector<std::tuple<uint32_t, int32_t, bool>>{{1025, 4, false}, {1040, 1, true}, {1050, 3, false}}));
    runUntil(1060);
    EXPECT_NE(loaded->getTerrain()->getTile(HexCoord(13, 12, 1)).getTypeId(), stone);
}

TEST_F(EntityRoundTripTest, APlayerWithSlavesLogsOutAndBackInWithEverythingItCarries) {
    std::unique_ptr<HexWorld> world = makeWorld("w");
    populate(*world);
    if (HasFatalFailure()) return;
    const WorldAnswers before = WorldAnswers::of(*world);
    const std::string uid(100, 'p');
    // Both slaves must leave with their master, so the bonds are checked before the log-out.
    ASSERT_EQ(world->getControlCreatureManager()->getAllSlaves(humanId), (std::set<uint64_t>{goblinId, skeletonId}));

    std::set<uint64_t> carried;
    // Collects the items from the live world while they are still there, as the yardstick for the
    // file. Only the human is walked; what its slaves carry belongs in another folder.
    CarriedContainerWalk(world.get(), {}, [&carried](HexItem* item) {
        carried.insert(item->getId());
    }).walkCreatures({humanId});
    world->logOutPlayerCreature(humanId, uid);
    drain();
    const fs::path player = folder.path() / "saves" / "w" / "players" / uid;
    ASSERT_TRUE(fs::is_regular_file(player / "creatures.txt"));
    ASSERT_TRUE(fs::is_regular_file(player / "slaves" / "creature_masters.txt"));
    for (uint64_t id : {humanId, goblinId, skeletonId}) {
        // The bodies are still in the world after the log-out, but dead; erasing them comes later.
        EXPECT_EQ(world->getCreature(id)->getProperty(HexCreature::ALIVE, EFFECTIVE), 0) << id;
    }
    // The stored player folder holds what the creature carries, nested
    // containers included; the slaves folder what the slaves carry.
    const HexFileLoader::FileContents stored = HexFileLoader::loadFileContents((player / "items.txt").string());
    EXPECT_EQ(carried.size(), 5u) << "the bag, the quiver, the arrow, the wand and the charm";
    for (uint64_t id : carried) EXPECT_EQ(stored.count(std::to_string(id)), 1u) << id;
    // Together with the loop above this makes the two sets equal: each carried item has a section
    // and there is no section more.
    EXPECT_EQ(stored.size(), carried.size());
    EXPECT_NE(TemporaryFolder::read((player / "slaves" / "items.txt").string()).find("type: raw_meat"),
              std::string::npos);

    // Logging in follows at once, while the dead bodies are still in the world under the same ids.
    // The stored group must take their place.
    EXPECT_EQ(world->logInPlayerCreature(uid), humanId);
    drain();
    const WorldAnswers after = WorldAnswers::of(*world);
    for (uint64_t id : {humanId, goblinId, skeletonId}) {
        ASSERT_EQ(after.creatures.count(id), 1u);
        // Compares everything of() takes of a creature, among it position, master, abilities and
        // sprite names.
        EXPECT_TRUE(before.creatures.at(id) == after.creatures.at(id)) << id;
    }
    // Covers the whole world, so it also shows that the items lying on the ground were not touched
    // by the log-out and log-in.
    EXPECT_TRUE(before.items == after.items);
    EXPECT_TRUE(before.containers == after.containers);
    EXPECT_TRUE(before.abilities == after.abilities);
    EXPECT_TRUE(before.stats == after.stats);

    // A second log-out without slaves leaves no slaves folder behind.
    // The former brains are numbers of no loaded brain: the message of each is not this test's.
    testing::internal::CaptureStdout();
    world->getControlCreatureManager()->releaseSlaves(humanId);
    drain();
    testing::internal::GetCapturedStdout();
    // Writes into the folder that still holds the slaves of the first log-out. Left there, they
    // would come back at the next log-in although they were released.
    world->logOutPlayerCreature(humanId, uid);
    EXPECT_TRUE(fs::is_regular_file(player / "creatures.txt"));
    EXPECT_FALSE(fs::exists(player / "slaves"));
}

TEST_F(EntityRoundTripTest, AGroupLoggedOutJustBeforeAWorldSaveLivesOnlyInItsPlayerFolder) {
    const std::string uid(100, 'q');
    // Filled from the live world before the log-out and used after it is gone, to look for
    // leftovers in the save.
    std::set<uint64_t> group, carried, containers, abilities;
    {
        std::unique_ptr<HexWorld> world = makeWorld("w");
        populate(*world);
        if (HasFatalFailure()) return;
        world->setWorldUid(std::string(100, 'm'));
        group = {humanId, goblinId, skeletonId};
        // This walk takes in the whole group, with containers in the first callback and items in
        // the second. The items also give the ids of the abilities they carry.
        CarriedContainerWalk(
            world.get(), [&containers](uint64_t id, HexContainer*) { containers.insert(id); },
            [&](HexItem* item) {
                carried.insert(item->getId());
                abilities.insert(item->getAbilities().begin(), item->getAbilities().end());
            })
            .walkCreatures(group);
        // The human's own abilities are not reached by a walk over items, so they are added by
        // hand.
        for (uint64_t id : world->getCreature(humanId)->getAbilities()) abilities.insert(id);
        ASSERT_FALSE(carried.empty());
        ASSERT_FALSE(abilities.empty());

        // The group is stored with its player and destroyed; its erasure is
        // still ticks away when the world is saved.
        world->logOutPlayerCreature(humanId, uid);
        drain();
        // At this point the dead bodies are still objects of the world, and the save has to leave
        // them out by itself.
        ASSERT_EQ(SaveFileHandler(1, argv, "w").saveWorld(world.get()), SaveFileHandler::SaveResult::SAVED);
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
    }
    const HexFileLoader::FileContents creatures = HexFileLoader::loadFileContents(
        (folder.path() / "saves" / "w" / "creatures.txt").string());
    const HexFileLoader::FileContents items = HexFileLoader::loadFileContents(
        (folder.path() / "saves" / "w" / "items.txt").string());
    const HexFileLoader::FileContents containerFile = HexFileLoader::loadFileContents(
        (folder.path() / "saves" / "w" / "containers.txt").string());
    const HexFileLoader::FileContents abilityFile = HexFileLoader::loadFileContents(
        (folder.path() / "saves" / "w" / "abilities.txt").string());
    for (uint64_t id : group) EXPECT_EQ(creatures.count(std::to_string(id)), 0u) << "creature " << id;
    // Shows that the file is not simply empty.
    EXPECT_EQ(creatures.count(std::to_string(alpacaId)), 1u) << "the others stay";
    for (uint64_t id : carried) EXPECT_EQ(items.count(std::to_string(id)), 0u) << "item " << id;
    for (uint64_t id : containers) EXPECT_EQ(containerFile.count(std::to_string(id)), 0u) << "container " << id;
    // An ability left behind would name an owner that the save doesn't hold.
    for (uint64_t id : abilities) EXPECT_EQ(abilityFile.count(std::to_string(id)), 0u) << "ability " << id;

    // The save loads, with no body of the group in the world; the player
    // logs in and finds the group as it left it.
    std::unique_ptr<HexWorld> loaded = makeWorld("w");
    // Terrain first, then the save folder's files, in the order a starting server reads them.
    HexTerrainFileLoader().loadFromDisk(folder.path() / "saves" / "w" / "terrain", loaded->getTerrain());
    SaveFileHandler(1, argv, "w").loadWorld(loaded.get());
    drain();
    // Before the log-in the ids must be unknown to the loaded world, not merely those of dead
    // creatures.
    for (uint64_t id : group) EXPECT_FALSE(loaded->isCreature(id)) << id;
    EXPECT_TRUE(loaded->isCreature(alpacaId));
    // The group now comes from the player folder alone, since the world save has nothing of it.
    EXPECT_EQ(loaded->logInPlayerCreature(uid), humanId);
    drain();
    for (uint64_t id : group) {
        ASSERT_TRUE(loaded->isCreature(id)) << id;
        // The group was stored alive, although the bodies in the first world were marked dead by
        // the log-out.
        EXPECT_EQ(loaded->getCreature(id)->getProperty(HexCreature::ALIVE, EFFECTIVE), 1) << id;
    }
    for (uint64_t id : carried) EXPECT_TRUE(loaded->isItem(id)) << id;
}

// The server saves while the player plays (its group stored in its folder,
// the save listing it as online); after the save it picks an apple up from
// the ground and takes its charm out of its bag onto the ground, walks away
// and logs out; the server is killed. The world that loads the save gives
// way to the folder, which is the later: the apple leaves the ground, the
// charm lies where the player stood at the save, the player and its slaves
// are out of the world until it logs in, and then it stands where it left,
// apple in hand. Every item is listed in one place all along.
TEST_F(EntityRoundTripTest, AfterACrashTheLoadedWorldGivesWayToTheFolderOfAPlayerWhoLeftAfterTheSave) {
    const std::string uid(100, 'c');
    uint64_t apple = 0, charm = 0;
    // savedAt is where the human stands at the world save, 6,3,1; leftAt is where it logs out
    // afterwards. They must differ for the checks at the end to tell the two apart.
    HexCoord savedAt, leftAt(12, 3, 1);
    std::set<uint64_t> group;
    {
        std::unique_ptr<HexWorld> world = makeWorld("w");
        populate(*world);
        if (HasFatalFailure()) return;
        world->setWorldUid(std::string(100, 'm'));
        HexCreature* human = world->getCreature(humanId);
        // A player's creature runs no brain.
        human->setProperty(HexCreature::BRAIN, 0, BASE);
        drain();
        group = {humanId, goblinId, skeletonId};
        savedAt = human->getPos();
        // populate() put the bag in slot 4 of the inventory and the charm in slot 3 of the bag.
        const HexItem* bag =
            world->getItem(world->getContainerManager()->getContainer(inventoryOf(human))->getItemOnSlot(4));
        charm = world->getContainerManager()->getContainer(bag->getContainerId())->getItemOnSlot(3);
        // The front of the stack is the apple, which was put down first; the check below makes
        // sure of it.
        apple = world->getTerrain()->getTile(HexCoord(5, 5, 1)).getItemsCopy().front();
        ASSERT_EQ(HexItemLibrary::getInstance()->getItemName(idOf(world->getItem(apple)->getProperty(HexItem::TYPE))),
                  "apple");

        SaveFileHandler saves(1, argv, "w");
        // The player folder is written first, with both slaves, and then the world with the human
        // marked as stored along with it. The mark is taken off right after the save, so that it
        // applies to this save alone.
        ASSERT_TRUE(saves.savePlayerCreature(world.get(), humanId, {goblinId, skeletonId}, uid));
        world->getRemoteCreatureHandler()->setStoredWithSave({humanId});
        ASSERT_EQ(saves.saveWorld(world.get()), SaveFileHandler::SaveResult::SAVED);
        world->getRemoteCreatureHandler()->setStoredWithSave({});

        HexItemMovementHandler* movement = world->getItemMovementHandler();
        // A copy of the slots from before the move. The first 0 in it is a free slot, and its
        // distance from the start is the slot number.
        const std::vector<uint64_t> slots =
            world->getContainerManager()->getContainer(inventoryOf(human))->getAllSlots();
        const auto freeSlot = std::find(slots.begin(), slots.end(), uint64_t{0});
        ASSERT_NE(freeSlot, slots.end());
        ASSERT_TRUE(movement->moveItem(apple, 1, inventoryOf(human), static_cast<int32_t>(freeSlot - slots.begin())));
        // The charm really lies at 9,3,1 now, but the world save knows nothing of that: there it
        // is still in the bag.
        movement->moveItem(charm, 1, HexCoord(9, 3, 1), 0);
        world->setCreature(human, leftAt);
        drain();
        // Overwrites the folder written with the save. From here on the folder is later than the
        // world: it has the apple, lacks the charm and stands at leftAt.
        world->logOutPlayerCreature(humanId, uid);
        drain();
        // Killed: nothing more is saved.
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
    }

    // Not made with makeWorld(), because the load itself is under test: initializeWithEvents()
    // reads the save of w and settles it with the player folders, as a starting server does.
    HexWorld loaded(16, true, "w", 1, argv);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(loaded.initializeWithoutEvents(FLAT_TERRAIN));
    loaded.initializeWithEvents();
    drain();
    testing::internal::GetCapturedStdout();
    for (uint64_t id : group) {
        // Either state will do: already gone, or still in the world but on its way out.
        EXPECT_TRUE(!loaded.isCreature(id) || loaded.isCreatureLeaving(id)) << "creature " << id << " is in its folder";
    }
    // The save has the apple on the ground and the folder has it in the inventory. If the world
    // kept it, the log-in would make a second one.
    EXPECT_FALSE(loaded.isItem(apple)) << "the apple is the player's";
    const auto& onApplesCell = loaded.getTerrain()->getTile(HexCoord(5, 5, 1)).getItems();
    EXPECT_EQ(std::count(onApplesCell.begin(), onApplesCell.end(), apple), 0);
    ASSERT_TRUE(loaded.isItem(charm));
    EXPECT_EQ(loaded.getItem(charm)->getLocationType(), HexItem::ON_TERRAIN);
    // In the save the charm was in the bag of a player who no longer has it, so it is laid at that
    // player's saved position. The cell 9,3,1 where it was dropped is lost with the crash.
    EXPECT_EQ(loaded.getItem(charm)->getPosTerrain(), savedAt) << "where the world last saw it";
    expectEachItemListedOnce(loaded);

    EXPECT_EQ(loaded.logInPlayerCreature(uid), humanId);
    drain();
    EXPECT_EQ(loaded.getCreature(humanId)->getPos(), leftAt) << "where it logged out, not where the save saw it";
    ASSERT_TRUE(loaded.isItem(apple));
    // The inventory is looked up anew from the logged-in creature, since the one of the first
    // world is gone.
    EXPECT_EQ(loaded.getItem(apple)->getPosContainerId(), inventoryOf(loaded.getCreature(humanId)));
    EXPECT_EQ(loaded.getItem(charm)->getPosTerrain(), savedAt);
    // Checked again after the log-in, which brings the folder's items into the world and could
    // list one of them twice.
    expectEachItemListedOnce(loaded);
}

} // namespace
