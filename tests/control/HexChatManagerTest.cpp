// The chat manager announces every request as it came, in order, naming its speaker.
#include "control/HexChatManager.h"

#include "FlatWorldFixture.h"
#include "HexStringLibrary.h"
#include "creatures/HexCreature.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

using E = HexEvent;

class HexChatManagerTest : public flat_world::FlatWorldTest {};

// Each announcement names its speaker as the world knows it, so that a
// client that does not hold the speaker yet can name it too; a speaker the
// world does not hold is announced with an empty name.
TEST_F(HexChatManagerTest, EveryRequestIsAnnouncedUnchangedAndInOrderWithItsSpeakersName) {
    HexCreature* ann = addCreature(1001, HexCoord(3, 3, 1));
    const auto nameId = static_cast<int32_t>(HexStringLibrary::getInstance()->addString("Ann"));
    ann->setProperty(HexCreature::NAME, nameId, HexCreature::EFFECTIVE_PROPERTIES);
    drain();
    flat_world::EventRecorder said({E::CHAT_MESSAGE_EVENT});
    EventHandler::addEvent(E::makeChatMessageRequestEvent(1001, "Hello there"));
    EventHandler::addEvent(E::makeChatMessageRequestEvent(1001, ""));
    EventHandler::addEvent(E::makeChatMessageRequestEvent(987654321, "nobody by that id"));
    drain();
    const std::vector<flat_world::Recorded> seen = said.take();
    ASSERT_EQ(seen.size(), 3u);
    const std::tuple<uint64_t, std::string, std::string> expected[] = {
        {1001, "Hello there", "Ann"}, {1001, "", "Ann"}, {987654321, "nobody by that id", ""}};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].event->getValue<uint64_t>(E::CREATURE_ID), std::get<0>(expected[i]));
        EXPECT_EQ(seen[i].event->getValue<std::string>(E::TEXT), std::get<1>(expected[i]));
        EXPECT_EQ(seen[i].event->getValue<std::string>(E::NAME), std::get<2>(expected[i]));
    }
}

TEST_F(HexChatManagerTest, ARequestWithoutItsTextAnnouncesNothing) {
    flat_world::EventRecorder said({E::CHAT_MESSAGE_EVENT});
    auto broken = std::make_unique<HexEvent>(E::CHAT_MESSAGE_REQUEST_EVENT);
    const uint64_t speaker = 1001;
    broken->setField(E::CREATURE_ID, &speaker, sizeof(speaker));
    HexChatManager chat(&world);
    EXPECT_THROW(chat.processChatRequestEvent(broken.get()), std::exception);
    drain();
    EXPECT_TRUE(said.take().empty());
}

} // namespace
