// A headless server as a child process and players on the loopback address:
// raw peers that speak the wire format (so that they can send what no real
// client sends) and real headless clients. What a player may log in with,
// what a log-out leaves behind, whom a player may speak for and what others
// are shown of it.
#include "ConsoleView.h"
#include "GameProcess.h"
#include "HexFileLoader.h"
#include "NetworkTestPeer.h"
#include "RawPlayer.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/ShippedCreatureTypes.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "geometry/HexCoord.h"
#include "geometry/HexFace.h"
#include "graphics/SpriteManager.h"
#include "network/HexVersion.h"
#include "network/UdpSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using E = HexEvent;
namespace fs = std::filesystem;

const std::string REFUSED_UID = "a profile uid that is not 100 letters a to z";

// The players' processes load the same data, so the type ids agree.
uint64_t creatureType(const std::string& name) {
    loadShippedCreatureTypes();
    return HexCreatureLibrary::getInstance()->getCreatureId(name);
}

// True once standard error holds the text.
bool waitForError(const GameProcess& process, const std::string& text, std::chrono::milliseconds wait = 5s) {
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(wait);
    while (std::chrono::steady_clock::now() < end) {
        if (process.errors().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

struct Server {
    explicit Server(const std::string& world) : Server(world, std::make_shared<GameRoot>()) {}
    // In a given root: a second server finds the first one's saves.
    Server(const std::string& world, std::shared_ptr<GameRoot> root)
        : port(std::to_string(NetworkTestPeer::freeUdpPort())),
          process({"--disable_graphics", "--flat_terrain", "--world_size", "32", "--world_name", world, "--port",
                   port},
                  std::move(root)) {}
    bool started() { return process.waitForOutput("World initialization complete."); }
    uint16_t udpPort() const { return static_cast<uint16_t>(std::stoi(port)); }
    std::string port;
    GameProcess process;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The section names of a saved file: one id per "name\n{" block.
std::vector<std::string> sectionNames(const fs::path& path) {
    std::vector<std::string> names;
    const std::string text = readFile(path);
    const std::regex section("(^|\n)([0-9]+)\n\\{");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), section); it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[2]);
    }
    return names;
}

TEST(PlayerLogInNetworkTest, AMalformedProfileUidIsRefusedBeforeAnythingIsMadeAndTheWorldIsStillSaved) {
    Server server("uid_server");
    ASSERT_TRUE(server.started()) << server.process.output() << server.process.errors();
    const uint64_t human = creatureType("human");

    const std::vector<std::pair<std::string, std::string>> malformed = {
        {"empty", ""},
        {"99 letters", std::string(99, 'a')},
        {"101 letters", std::string(101, 'a')},
        {"capitals", std::string(100, 'A')},
        {"a path", "../x" + std::string(96, 'a')},
    };
    for (const auto& [label, uid] : malformed) {
        SCOPED_TRACE(label);
        RawPlayer player(server.udpPort());
        ASSERT_TRUE(player.join());
        player.send(E::makeProfileSetupRequestEvent(uid, 0));
        player.send(E::makeCreatureControlRequestEvent(0, uid, 0, human, "Mallory"));
        const std::string refusal =
            "Refused a packet from 127.0.0.1:" + std::to_string(player.port()) + ": " + REFUSED_UID;
        EXPECT_TRUE(waitForError(server.process, refusal)) << server.process.errors();
        EXPECT_EQ(player.waitFor(E::CREATURE_SETUP_REQUEST_EVENT, 300ms), nullptr);
        EXPECT_EQ(player.waitFor(E::CREATURE_CONTROL_EVENT, 300ms), nullptr);
        // Leaving frees the connection.
        player.send(E::makeDisconnectRequestEvent(0));
        EXPECT_TRUE(server.process.waitForOutput("Connection closed 127.0.0.1:" + std::to_string(player.port()) + "\n",
                                                 5s))
            << server.process.output();
    }
    EXPECT_EQ(server.process.errors().find("aaaaaaaaaaaaaaaaaaaa"), std::string::npos) << "a uid is never repeated";

    server.process.send("stop\n");
    EXPECT_EQ(server.process.wait(30s), 0) << server.process.errors();
    EXPECT_NE(server.process.output().find("Saving world...done."), std::string::npos) << server.process.output();
}

TEST(PlayerLogInNetworkTest, APlayerWhoseCreatureCannotBeStoredLeavesAndPlaysItAgainWithoutItsUidPrinted) {
    Server server("store_server");
    ASSERT_TRUE(server.started()) << server.process.output() << server.process.errors();
    const std::string uid(100, 'q');
    RawPlayer first(server.udpPort());
    const uint64_t creature = first.logIn(uid, creatureType("human"), "Quinn");
    ASSERT_NE(creature, 0u) << server.process.errors();

    // Where the players' folders would go stands a file: the store fails.
    const fs::path saveFolder = server.process.workingFolder().saves() / "store_server";
    fs::create_directories(saveFolder);
    std::ofstream(saveFolder / "players") << "not a folder\n";
    first.send(E::makeDisconnectRequestEvent(0));
    ASSERT_TRUE(server.process.waitForOutput("Connection closed 127.0.0.1:" + std::to_string(first.port()) + "\n", 5s))
        << server.process.output();
    EXPECT_NE(server.process.output().find("Error. Could not store creatures in "), std::string::npos)
        << server.process.output();

    // The creature stayed in the world; its player takes it up again.
    RawPlayer again(server.udpPort());
    ASSERT_EQ(again.comeBack(uid), creature) << server.process.output();

    fs::remove(saveFolder / "players");
    server.process.send("stop\n");
    EXPECT_EQ(server.process.wait(30s), 0) << server.process.errors();
    for (const std::string& text : {server.process.output(), server.process.errors()}) {
        EXPECT_EQ(text.find(uid), std::string::npos) << text;
    }
}

TEST(PlayerLogInNetworkTest, ANewPlayerGetsOnlyTheKindTheCreationWindowOffersUnderACleanName) {
    Server server("kind_server");
    ASSERT_TRUE(server.started()) << server.process.output() << server.process.errors();
    RawPlayer player(server.udpPort());
    ASSERT_TRUE(player.join());
    const std::string uid(100, 'k');
    player.send(E::makeProfileSetupRequestEvent(uid, 0));
    ASSERT_NE(player.waitFor(E::CREATURE_SETUP_REQUEST_EVENT), nullptr);

    const uint64_t skeleton = creatureType("skeleton");
    ASSERT_NE(skeleton, 0u);
    player.send(E::makeCreatureControlRequestEvent(0, uid, 0, skeleton, "Bones"));
    EXPECT_TRUE(waitForError(server.process, "Refused a packet from 127.0.0.1:" + std::to_string(player.port()) +
                                                 ": a new creature of type " + std::to_string(skeleton)))
        << server.process.errors();
    EXPECT_EQ(player.waitFor(E::CREATURE_CONTROL_EVENT, 500ms), nullptr);

    // A name with nothing left to show once cleaned makes no creature.
    player.send(E::makeCreatureControlRequestEvent(0, uid, 0, creatureType("human"), "\x1b\x1b\xE2\x80\x8B"));
    EXPECT_TRUE(waitForError(server.process, "Refused a packet from 127.0.0.1:" + std::to_string(player.port()) +
                                                 ": a new creature whose name keeps no character that is shown"))
        << server.process.errors();
    EXPECT_EQ(player.waitFor(E::CREATURE_CONTROL_EVENT, 500ms), nullptr);

    // A human it may have; control characters, a direction override and a
    // byte order mark leave its name.
    player.send(E::makeCreatureControlRequestEvent(0, uid, 0, creatureType("human"),
                                                   "\x1b]0;owned\x07" "Eve\r\n\xe2\x80\xae" "ton\xEF\xBB\xBF"));
    const HexEvent* control = player.waitFor(E::CREATURE_CONTROL_EVENT);
    ASSERT_NE(control, nullptr) << server.process.errors();
    const uint64_t creature = control->getValue<uint64_t>(E::CREATURE_ID);
    const HexEvent* info = nullptr;
    for (const auto& event : player.received) {
        if (event->getType() == E::CREATURE_INFO_EVENT && event->getValue<uint64_t>(E::CREATURE_ID) == creature) {
            info = event.get();
        }
    }
    ASSERT_NE(info, nullptr);
    const auto properties = info->getValue<HexCreature::Properties>(E::CREATURE_PROPERTIES);
    EXPECT_EQ(static_cast<uint64_t>(properties[HexCreature::TYPE]), creatureType("human"));
    const auto nameId = static_cast<uint64_t>(static_cast<uint32_t>(properties[HexCreature::NAME]));
    player.send(E::makeStringInfoRequestEvent(nameId));
    const HexEvent* name = player.waitFor(E::STRING_INFO_EVENT);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getValue<std::string>(E::TEXT), "]0;ownedEveton");

    server.process.send("stop\n");
    EXPECT_EQ(server.process.wait(30s), 0) << server.process.errors();
}

TEST(PlayerLogInNetworkTest, ChatReachesOthersWithoutControlCharacters) {
    Server server("chat_server");
    ASSERT_TRUE(server.started()) << server.process.output() << server.process.errors();
    RawPlayer speaker(server.udpPort());
    const uint64_t creature = speaker.logIn(std::string(100, 's'), creatureType("human"), "Sam");
    ASSERT_NE(creature, 0u) << server.process.errors();

    speaker.send(E::makeChatMessageRequestEvent(
        creature, std::string("hi\x1b[2J\r\nthere\x07") + '\0' + "\xe2\x80\xae" "end\xc2\x9b"));
    const HexEvent* chat = speaker.waitFor(E::CHAT_MESSAGE_EVENT);
    ASSERT_NE(chat, nullptr) << server.process.errors();
    EXPECT_EQ(chat->getValue<uint64_t>(E::CREATURE_ID), creature);
    EXPECT_EQ(chat->getValue<std::string>(E::TEXT), "hi[2Jthereend");
    EXPECT_EQ(chat->getValue<std::string>(E::NAME), "Sam") << "the line names its speaker";

    server.process.send("stop\n");
    EXPECT_EQ(server.process.wait(30s), 0) << server.process.errors();
}

TEST(PlayerLogInNetworkTest, ARequestForAnotherPlayersCreatureIsDroppedWithARefusalLine) {
    Server server("other_server");
    ASSERT_TRUE(server.started()) << server.process.output() << server.process.errors();
    RawPlayer ann(server.udpPort());
    RawPlayer bob(server.udpPort());
    const uint64_t annCreature = ann.logIn(std::string(100, 'n'), creatureType("human"), "Ann");
    const uint64_t bobCreature = bob.logIn(std::string(100, 'b'), creatureType("human"), "Bob");
    ASSERT_NE(annCreature, 0u);
    ASSERT_NE(bobCreature, 0u);

    const std::string from = "Refused a packet from 127.0.0.1:" + std::to_string(bob.port()) + ": a request of type ";
    const std::string speaker = " for creature " + std::to_string(annCreature) + " from the connection of creature " +
                                std::to_string(bobCreature) + ".";
    using Make = std::function<std::unique_ptr<HexEvent>()>;
    const std::vector<std::pair<std::string, Make>> requests = {
        {"a chat", [&] { return E::makeChatMessageRequestEvent(annCreature, "I am Ann"); }},
        {"a step", [&] { return E::makeCreatureMoveRequestEvent(annCreature, HexCoord2d::DIRECTION_1); }},
        {"control",
         [&] {
             return E::makeCreatureControlRequestEvent(0, std::string(100, 'b'), annCreature, creatureType("human"),
                                                       "Bob");
         }},
    };
    for (const auto& [label, make] : requests) {
        SCOPED_TRACE(label);
        std::unique_ptr<HexEvent> request = make();
        const std::string line = from + std::to_string(static_cast<uint32_t>(request->getType())) + speaker;
        bob.send(std::move(request));
        EXPECT_TRUE(waitForError(server.process, line)) << server.process.errors();
    }
    ann.received.clear();
    EXPECT_EQ(ann.waitFor(E::CHAT_MESSAGE_EVENT, 300ms), nullptr) << "nobody spoke as Ann";

    server.process.send("stop\n");
    EXPECT_EQ(server.process.wait(30s), 0) << server.process.errors();
}

TEST(PlayerLogInNetworkTest, AStoppedServerKeepsALoggedInPlayerOnlyInItsPrivatePlayerFolder) {
    Server server("stop_server");
    ASSERT_TRUE(server.started()) << server.process.output() << server.process.errors();
    GameProcess client({"--disable_graphics", "--ip", "127.0.0.1", "--port", server.port, "--world_size", "32"});
    // The client's console tells its creature's id once it has one.
    std::string creature;
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(20s);
    const std::regex controlled("view controlled ([1-9][0-9]*) pos");
    while (creature.empty() && std::chrono::steady_clock::now() < end) {
        client.send("view 0\n");
        std::this_thread::sleep_for(200ms);
        std::smatch match;
        const std::string out = client.output();
        if (std::regex_search(out, match, controlled)) creature = match[1].str();
    }
    ASSERT_FALSE(creature.empty()) << client.output() << client.errors();

    server.process.send("stop\n");
    EXPECT_EQ(server.process.wait(30s), 0) << server.process.errors();
    client.send("stop\n");
    EXPECT_EQ(client.wait(20s), 0) << client.errors();

    const fs::path save = server.process.workingFolder().saves() / "stop_server";
    ASSERT_TRUE(fs::is_directory(save / "players")) << server.process.output();
    std::vector<fs::path> players;
    for (const auto& entry : fs::directory_iterator(save / "players")) {
        if (entry.path().filename().string()[0] != '.') players.push_back(entry.path());
    }
    ASSERT_EQ(players.size(), 1u);
    const std::vector<std::string> stored = sectionNames(players[0] / "creatures.txt");
    ASSERT_EQ(stored, std::vector<std::string>{creature});
    const std::vector<std::string> carried = sectionNames(players[0] / "items.txt");
    EXPECT_FALSE(carried.empty()) << "a new player starts with a bag and a manual";

    // The world holds none of it.
    const std::vector<std::string> worldCreatures = sectionNames(save / "creatures.txt");
    const std::vector<std::string> worldItems = sectionNames(save / "items.txt");
    EXPECT_EQ(std::count(worldCreatures.begin(), worldCreatures.end(), creature), 0);
    for (const std::string& item : carried) {
        EXPECT_EQ(std::count(worldItems.begin(), worldItems.end(), item), 0) << "item " << item;
    }

    // The folders that bear uids are the server user's alone.
    for (const fs::path& folder : {save / "players", players[0]}) {
        const fs::perms perms = fs::status(folder).permissions();
        EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << folder;
    }
    const std::string uid = players[0].filename().string();
    EXPECT_EQ(server.process.output().find(uid), std::string::npos);
}

TEST(PlayerLogInNetworkTest, AHeadlessClientRefusedForItsVersionEndsWithOneErrorLine) {
    // A socket in the server's place that refuses the version it is asked about.
    UdpSocket refusing;
    refusing.bind(0, NetworkTestPeer::LOOPBACK);
    GameProcess client({"--disable_graphics", "--ip", "127.0.0.1", "--port", std::to_string(refusing.getLocalPort()),
                        "--world_size", "16"});
    NetworkEndpoint clientEndpoint;
    bool asked = false;
    std::array<uint8_t, 1400> buffer;
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(20s);
    while (!asked && std::chrono::steady_clock::now() < end) {
        if (auto length = refusing.receive(buffer, clientEndpoint)) {
            std::unique_ptr<HexEvent> request;
            HexEventSerializer::unserializeEvent(request, buffer.data(), buffer.data() + *length);
            asked = request->getType() == E::VERSION_CHECK_REQUEST_EVENT;
        } else {
            std::this_thread::sleep_for(5ms);
        }
    }
    ASSERT_TRUE(asked) << client.output() << client.errors();
    auto verdict = E::makeVersionCheckEvent(false);
    const int32_t otherPatch = 9999;
    const uint32_t number = 1;
    verdict->setField(E::VERSION_PATCH_NUMBER, &otherPatch, 4);
    verdict->setField(E::COUNT, &number, 4);
    const uint8_t* last = HexEventSerializer::serializeEvent(*verdict, buffer.data(), buffer.data() + buffer.size());
    refusing.send(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(last - buffer.data())),
                  clientEndpoint);

    EXPECT_EQ(client.wait(20s, true), 1) << client.output() << client.errors();
    const std::string errors = client.errors();
    size_t errorLines = 0;
    for (size_t at = errors.find("Error."); at != std::string::npos; at = errors.find("Error.", at + 1)) ++errorLines;
    EXPECT_EQ(errorLines, 1u) << errors;
    const std::string own = HexVersion::getOwnVersionString();
    const std::string other = own.substr(0, own.rfind('.') + 1) + "9999";
    EXPECT_NE(errors.find("Error. The server refused this client: server version " + other +
                          " does not match client version " + own + ".\n"),
              std::string::npos)
        << errors;
}

// The sections of a saved file as a set, for comparing what two files hold.
std::set<std::string> sectionSet(const fs::path& path) {
    const std::vector<std::string> names = sectionNames(path);
    return {names.begin(), names.end()};
}

// Where a save puts each item, by id: the world's "items.txt" and the
// "items.txt" of every player and slaves folder, one place per section ("the
// world on the ground at q,r,z", "a player folder in container C"). Read from
// a save with no player online: one that lists players online holds their
// belongings twice by design, in the world and in their folders.
std::map<std::string, std::vector<std::string>> itemPlaces(const fs::path& save) {
    std::map<std::string, std::vector<std::string>> places;
    auto add = [&places](const fs::path& file, const std::string& holder) {
        for (const auto& [id, entries] : HexFileLoader::loadFileContents(file.string())) {
            std::string place = holder;
            for (const auto& [key, value] : entries) {
                if (key == "pos") place += " on the ground at " + value;
                if (key == "container") place += " in container " + value;
            }
            places[id].push_back(place);
        }
    };
    add(save / "items.txt", "the world");
    const fs::path players = save / "players";
    if (fs::is_directory(players)) {
        for (const auto& entry : fs::recursive_directory_iterator(players)) {
            // A store under way (".storing") is no player's folder yet.
            const std::string first = fs::relative(entry.path(), players).begin()->string();
            if (entry.path().filename() == "items.txt" && first[0] != '.') add(entry.path(), "a player folder");
        }
    }
    return places;
}

// The accounting of a save: every item in exactly one place, and each of the
// known ids (those the disk held at the crash) still somewhere.
void expectEachItemInOnePlace(const fs::path& save, const std::set<std::string>& known) {
    EXPECT_EQ(readFile(save / "online_players.txt").find("creature"), std::string::npos) << "nobody plays at this save";
    const auto places = itemPlaces(save);
    for (const auto& [id, where] : places) {
        std::string list;
        for (const std::string& place : where) list += "\n  " + place;
        EXPECT_EQ(where.size(), 1u) << "item " << id << " lies in " << where.size() << " places:" << list;
    }
    for (const std::string& id : known) {
        EXPECT_EQ(places.count(id), 1u) << "item " << id << " is nowhere";
    }
}

// Where the save puts the item, its places joined by "; ".
std::string placesOf(const fs::path& save, const std::string& itemId) {
    std::string joined;
    const auto places = itemPlaces(save);
    if (places.count(itemId) == 0) return "nowhere";
    for (const std::string& place : places.at(itemId)) joined += (joined.empty() ? "" : "; ") + place;
    return joined;
}

// The ids of the item sections of a save and its player folders, as they are on disk.
std::set<std::string> knownItems(const fs::path& save) {
    std::set<std::string> ids;
    for (const auto& [id, where] : itemPlaces(save)) ids.insert(id);
    return ids;
}

// The server saves while a new player plays and is then killed outright (a
// crash, a power cut): after the restart no body of that player is left in
// the world, and the player logging in again gets its own creature back, with
// what it carried at that save, not a new one.
TEST(PlayerLogInNetworkTest, AfterACrashANewPlayerFindsItsOwnCreatureAsAtTheLastSaveAndNoBodyIsLeft) {
    auto root = std::make_shared<GameRoot>();
    const std::string uid(100, 'k');
    const fs::path save = root->saves() / "crash_server";
    const fs::path folder = save / "players" / uid;
    uint64_t creature = 0;
    std::set<std::string> carried;
    {
        Server server("crash_server", root);
        ASSERT_TRUE(server.started()) << server.process.output() << server.process.errors();
        RawPlayer player(server.udpPort());
        creature = player.logIn(uid, creatureType("human"), "Cora");
        ASSERT_NE(creature, 0u) << server.process.errors();
        server.process.send("save\n");
        ASSERT_TRUE(server.process.waitForOutput("Saving world...done.")) << server.process.output();
        carried = sectionSet(folder / "items.txt");
        server.process.signal(SIGKILL);
        EXPECT_EQ(server.process.wait(10s), 128 + SIGKILL);
    }
    EXPECT_FALSE(carried.empty()) << "the save stored the playing player's bag and manual in its folder";
    const std::set<std::string> known = knownItems(save);

    // The second run writes the same output files: the first run's lines
    // must not be taken for its own before it has truncated them.
    fs::remove(root->file("stdout.txt"));
    fs::remove(root->file("stderr.txt"));
    Server restarted("crash_server", root);
    ASSERT_TRUE(restarted.started()) << restarted.process.output() << restarted.process.errors();
    // Saved again before the player is back: the world holds no body of it.
    restarted.process.send("save\n");
    ASSERT_TRUE(restarted.process.waitForOutput("Saving world...done.")) << restarted.process.output();
    EXPECT_EQ(sectionSet(save / "creatures.txt").count(std::to_string(creature)), 0u);
    expectEachItemInOnePlace(save, known);

    RawPlayer again(restarted.udpPort());
    ASSERT_EQ(again.comeBack(uid), creature) << restarted.process.output() << restarted.process.errors();
    EXPECT_EQ(again.waitFor(E::CREATURE_SETUP_REQUEST_EVENT, 0ms), nullptr) << "asked to make a new creature";

    restarted.process.send("stop\n");
    EXPECT_EQ(restarted.process.wait(30s), 0) << restarted.process.errors();
    EXPECT_EQ(sectionSet(folder / "creatures.txt"), std::set<std::string>{std::to_string(creature)});
    EXPECT_EQ(sectionSet(folder / "items.txt"), carried);
    EXPECT_EQ(sectionSet(save / "creatures.txt").count(std::to_string(creature)), 0u);
    expectEachItemInOnePlace(save, known);
}

// Runs a console command and waits until the answer's text has come once more.
bool runCommand(Server& server, const std::string& command, const std::string& answer) {
    const std::size_t before = console_view::countOf(server.process.output(), answer);
    server.process.send(command + "\n");
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(20s);
    while (std::chrono::steady_clock::now() < end) {
        if (console_view::countOf(server.process.output(), answer) > before) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// What the server's console shows around a creature ("view 32 <id>"): its
// cell and the cell of every item a tile lists, cells as "q,r,z".
struct ViewAround {
    std::string pos;
    std::map<std::string, std::string> items; // item id -> cell
};

ViewAround viewAround(Server& server, uint64_t creature) {
    ViewAround view;
    const std::string record = console_view::view(server.process, "32 " + std::to_string(creature));
    if (const auto cell = console_view::controlledCell(record)) {
        view.pos = std::to_string((*cell)[0]) + "," + std::to_string((*cell)[1]) + "," + std::to_string((*cell)[2]);
    }
    const std::regex item("view item ([0-9]+) pos \\((-?[0-9]+,-?[0-9]+,-?[0-9]+)\\)");
    for (auto it = std::sregex_iterator(record.begin(), record.end(), item); it != std::sregex_iterator(); ++it) {
        view.items[(*it)[1].str()] = (*it)[2].str();
    }
    return view;
}

HexCoord cellOf(const std::string& text) {
    const std::vector<std::string> pieces = HexFileLoader::splitString(text, ',');
    return HexCoord(std::stoi(pieces.at(0)), std::stoi(pieces.at(1)), std::stoi(pieces.at(2)));
}

// Waits until the condition holds, keeping the raw player heard meanwhile.
bool waitUntil(RawPlayer& player, const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(10s);
    while (std::chrono::steady_clock::now() < end) {
        player.send(E::makeTickRequestEvent());
        if (condition()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// One case: what the player does with its manual after the last save.
struct ItemCrash {
    const char* name;
    bool pickedUpAfterSave; // else dropped after the save
};

void playItemCrash(const ItemCrash& crash) {
    auto root = std::make_shared<GameRoot>();
    const std::string uid(100, crash.pickedUpAfterSave ? 'p' : 'd');
    const fs::path save = root->saves() / "item_crash";
    const fs::path folder = save / "players" / uid;
    uint64_t creature = 0;
    std::string manual;  // the item id
    std::string savedAt; // the player's cell at the last save
    std::string leftAt;  // and at its log-out
    {
        Server server("item_crash", root);
        ASSERT_TRUE(server.started()) << server.process.output() << server.process.errors();
        RawPlayer player(server.udpPort());
        creature = player.logIn(uid, creatureType("human"), "Ida");
        ASSERT_NE(creature, 0u) << server.process.errors();
        // A first save stores the player's folder: where its manual lies.
        ASSERT_TRUE(runCommand(server, "save", "Saving world...done.")) << server.process.output();
        uint64_t inventory = 0;
        uint32_t slot = 0;
        for (const auto& [id, entries] : HexFileLoader::loadFileContents((folder / "items.txt").string())) {
            const auto type = std::find(entries.begin(), entries.end(),
                                        HexFileLoader::Entry{"type", "adventuring_manual"});
            if (type == entries.end()) continue;
            manual = id;
            for (const auto& [key, value] : entries) {
                if (key == "container") inventory = std::stoull(value);
                if (key == "slot") slot = static_cast<uint32_t>(std::stoul(value));
            }
        }
        ASSERT_FALSE(manual.empty()) << readFile(folder / "items.txt");
        savedAt = viewAround(server, creature).pos;
        ASSERT_FALSE(savedAt.empty()) << server.process.output();
        const HexCoord here = cellOf(savedAt);
        auto drop = [&] {
            player.send(E::makeItemDropRequestEvent(creature, std::stoull(manual), inventory, slot, here,
                                                    HexFace::FACE_TOP, 1));
            return waitUntil(player, [&] { return viewAround(server, creature).items[manual] == savedAt; });
        };
        auto pickUp = [&] {
            player.send(E::makeItemPickRequestEvent(creature, std::stoull(manual), here, inventory, slot, 1));
            return waitUntil(player, [&] { return viewAround(server, creature).items.count(manual) == 0; });
        };
        if (crash.pickedUpAfterSave) {
            ASSERT_TRUE(drop()) << server.process.output();
        }
        ASSERT_TRUE(runCommand(server, "save", "Saving world...done.")) << server.process.output();
        ASSERT_TRUE(crash.pickedUpAfterSave ? pickUp() : drop()) << server.process.output();
        // It walks away before it leaves.
        const std::string away =
            std::to_string(here.q - 8) + "," + std::to_string(here.r - 8) + "," + std::to_string(here.z);
        server.process.send("teleport " + std::to_string(creature) + " " + away + "\n");
        ASSERT_TRUE(waitUntil(player, [&] { return viewAround(server, creature).pos == away; }))
            << server.process.output();
        leftAt = away;
        player.send(E::makeDisconnectRequestEvent(0));
        ASSERT_TRUE(server.process.waitForOutput("Connection closed 127.0.0.1:" + std::to_string(player.port()) +
                                                 "\n"))
            << server.process.output();
        // The log-out has stored what the player carries.
        const std::size_t carried = crash.pickedUpAfterSave ? 1u : 0u;
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(10s);
        while (sectionSet(folder / "items.txt").count(manual) != carried && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_EQ(sectionSet(folder / "items.txt").count(manual), carried);
        server.process.signal(SIGKILL);
        EXPECT_EQ(server.process.wait(10s), 128 + SIGKILL);
    }
    const std::set<std::string> known = knownItems(save);
    ASSERT_EQ(known.count(manual), 1u);
    const std::string manualPlace =
        crash.pickedUpAfterSave ? "a player folder in container" : "the world on the ground at " + savedAt;

    fs::remove(root->file("stdout.txt"));
    fs::remove(root->file("stderr.txt"));
    Server restarted("item_crash", root);
    ASSERT_TRUE(restarted.started()) << restarted.process.output() << restarted.process.errors();
    ASSERT_TRUE(runCommand(restarted, "save", "Saving world...done.")) << restarted.process.output();
    {
        SCOPED_TRACE("restarted, before the player is back");
        expectEachItemInOnePlace(save, known);
        EXPECT_EQ(placesOf(save, manual).rfind(manualPlace, 0), 0u) << placesOf(save, manual);
    }

    RawPlayer again(restarted.udpPort());
    ASSERT_EQ(again.comeBack(uid), creature) << restarted.process.output() << restarted.process.errors();
    const ViewAround back = viewAround(restarted, creature);
    EXPECT_EQ(back.pos, leftAt) << "back where it logged out, not where the save saw it";
    if (crash.pickedUpAfterSave) {
        EXPECT_EQ(back.items.count(manual), 0u) << "the manual it carries is also listed on the ground";
    } else {
        EXPECT_EQ(back.items.count(manual) ? back.items.at(manual) : "nowhere", savedAt);
    }

    restarted.process.send("stop\n");
    EXPECT_EQ(restarted.process.wait(30s), 0) << restarted.process.errors();
    SCOPED_TRACE("after the player left again");
    expectEachItemInOnePlace(save, known);
    EXPECT_EQ(placesOf(save, manual).rfind(manualPlace, 0), 0u) << placesOf(save, manual);
}

// Items move between a player and the ground after the last save, the player
// walks away and logs out, and the server is killed: the world save still
// lists the player as online, with what it carried at that save, and the
// player's folder holds what it carried at its log-out. After the restart
// the log-out's state is the player's (it left the world then): a manual
// picked up after the save is in its inventory and no longer on the ground; one
// dropped after the save lies where the player stood at the save (the world
// never learnt where it fell), and the player comes back where it logged
// out. Every item is in exactly one place, before the player is back and
// after it has left again.
TEST(PlayerLogInNetworkTest, AfterACrashEachItemIsInOnePlaceAndThePlayerIsAsItLoggedOut) {
    for (const ItemCrash& crash :
         {ItemCrash{"picked up after the save", true}, ItemCrash{"dropped after the save", false}}) {
        SCOPED_TRACE(crash.name);
        playItemCrash(crash);
    }
}

// A player's look requests from a raw peer: a base that is no image of the
// sprite folder is refused, and a player that changes its colours again and
// again leaves only its latest look in the saved game.
TEST(PlayerLogInNetworkTest, LookRequestsTakeOnlyKnownBasesAndTheSaveKeepsOnlyTheLatestLook) {
    Server server("look_server");
    ASSERT_TRUE(server.started()) << server.process.output() << server.process.errors();
    RawPlayer player(server.udpPort());
    const uint64_t creature = player.logIn(std::string(100, 'l'), creatureType("human"), "Lux");
    ASSERT_NE(creature, 0u) << server.process.errors();

    // The sprite ids of the shipped images, as every process numbers them.
    SpriteManager sprites;
    sprites.loadImages(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics");
    const uint64_t base = sprites.getImageId("adventuring_manual.png");
    ASSERT_NE(base, 0u);
    for (uint64_t refused : {uint64_t{0}, UINT64_MAX}) {
        player.send(E::makeCustomizeCreatureGraphicsRequestEvent(creature, refused, {{9, 9, 9, 255}}));
    }
    constexpr int LOOKS = 30;
    for (int look = 1; look <= LOOKS; ++look) {
        player.send(E::makeCustomizeCreatureGraphicsRequestEvent(
            creature, base, {{static_cast<uint8_t>(look), 123, 45, 255}}));
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(server.process.waitForOutput("the base is no sprite of the sprite folder")) << server.process.output();
    // The last look has been taken once the save holds it.
    const fs::path file = server.process.workingFolder().saves() / "look_server" / "custom_sprites.txt";
    const std::string last = "adventuring_manual.png@1e7b2dff\n{";
    auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(10s);
    std::string saved;
    do {
        server.process.send("save\n");
        std::this_thread::sleep_for(300ms);
        saved = readFile(file);
    } while (saved.find(last) == std::string::npos && std::chrono::steady_clock::now() < end);
    EXPECT_NE(saved.find(last), std::string::npos) << saved;
    EXPECT_EQ(saved.find("adventuring_manual.png@01"), std::string::npos) << "a replaced look was saved";
    std::size_t looks = 0;
    for (std::size_t at = saved.find("adventuring_manual.png@"); at != std::string::npos;
         at = saved.find("adventuring_manual.png@", at + 1)) {
        ++looks;
    }
    EXPECT_EQ(looks, 1u) << saved;
    EXPECT_EQ(saved.find("invalid"), std::string::npos) << saved;

    server.process.send("stop\n");
    EXPECT_EQ(server.process.wait(30s), 0) << server.process.errors();
}

} // namespace
