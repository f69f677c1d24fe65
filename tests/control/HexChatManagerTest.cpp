// The chat manager announces every request as it came, in order.
#include "control/HexChatManager.h"

#include "FlatWorldFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using E = HexEvent;

class HexChatManagerTest : public flat_world::FlatWorldTest {};

TEST_F(HexChatManagerTest, EveryRequestIsAnnouncedUnchangedAndInOrder) {
    flat_world::EventRecorder said({E::CHAT_MESSAGE_EVENT});
    EventHandler::addEvent(E::makeChatMessageRequestEvent(1001, "Hello there"));
    EventHandler::addEvent(E::makeChatMessageRequestEvent(1001, ""));
    EventHandler::addEvent(E::makeChatMessageRequestEvent(987654321, "nobody by that id"));
    drain();
    const std::vector<flat_world::Recorded> seen = said.take();
    ASSERT_EQ(seen.size(), 3u);
    const std::pair<uint64_t, std::string> expected[] = {
        {1001, "Hello there"}, {1001, ""}, {987654321, "nobody by that id"}};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].event->getValue<uint64_t>(E::CREATURE_ID), expected[i].first);
        EXPECT_EQ(seen[i].event->getValue<std::string>(E::TEXT), expected[i].second);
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
