// The title screen without a window: its forms and their defaults, the load
// list and its scrolling, the requests its buttons post and the ones they
// refuse, the hidden state, the loading bar's fraction and the lettering of
// the title word.
#include "../interface/InterfaceFixture.h"

#include "GameRoot.h"
#include "graphics/interface/DebugButton.h"
#include "graphics/interface/TextField.h"
#include "graphics/menus/TitleMenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

class TitleMenuTest : public InterfaceFixture {
protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        program = root.program();
        argv[0] = program.data();
        argv[1] = nullptr;
        title = std::make_unique<TitleMenu>(1, argv);
        title->setBorders(0, 1280, 0, 720);
        for (auto type : {HexEvent::NEW_GAME_REQUEST_EVENT, HexEvent::LOAD_GAME_REQUEST_EVENT,
                          HexEvent::JOIN_GAME_REQUEST_EVENT}) {
            capture(type, [this](HexEvent* event) {
                Request request;
                request.type = event->getType();
                if (request.type == HexEvent::JOIN_GAME_REQUEST_EVENT) {
                    request.ip = event->getValue<std::string>(HexEvent::IP);
                } else {
                    request.name = event->getValue<std::string>(HexEvent::NAME);
                    request.worldName = event->getValue<std::string>(HexEvent::WORLD_NAME);
                }
                if (request.type == HexEvent::NEW_GAME_REQUEST_EVENT) {
                    request.size = event->getValue<uint32_t>(HexEvent::SIZE);
                    request.seed = event->getValue<uint32_t>(HexEvent::SEED);
                }
                request.port = event->getValue<uint32_t>(HexEvent::PORT);
                requests.push_back(request);
            });
        }
    }
    void TearDown() override {
        title.reset();
        InterfaceFixture::TearDown();
    }

    void saveWorld(const std::string& name) { std::filesystem::create_directories(root.saves() / name); }
    // A click on the button of the key, as the player gives it.
    void clickButton(const std::string& key) {
        DebugButton* button = title->getButton(key);
        ASSERT_NE(button, nullptr) << key;
        click(static_cast<int32_t>(button->getPos().x), static_cast<int32_t>(button->getPos().y));
    }

    GameRoot root;
    std::string program;
    char* argv[2];
    std::unique_ptr<TitleMenu> title;
    struct Request {
        HexEvent::EventType type{};
        std::string name, worldName, ip;
        uint32_t size = 0, seed = 0, port = 0;
    };
    std::vector<Request> requests;
};

TEST_F(TitleMenuTest, TheScreenStartsHiddenTakesNoFocusAndRunsNoClick) {
    EXPECT_EQ(title->getState(), TitleMenu::HIDDEN);
    EXPECT_TRUE(title->getButtons().empty());
    EXPECT_FALSE(title->checkFocus({640, 360}));
    click(640, 360);
    EXPECT_EQ(title->getState(), TitleMenu::HIDDEN);

    title->updateState(TitleMenu::TITLE);
    EXPECT_TRUE(title->checkFocus({640, 360})) << "shown, it covers the whole screen";
    EXPECT_FALSE(title->checkFocus({1280, 360})) << "the edge is outside";
}

TEST_F(TitleMenuTest, TheNewWorldFormProposesTheFirstFreeDefaultNameAndPostsTheRequest) {
    EXPECT_EQ(TitleMenu::defaultWorldName({}), "Quillmarsh World 1");
    EXPECT_EQ(TitleMenu::defaultWorldName({"Quillmarsh World 1", "Quillmarsh World 2"}), "Quillmarsh World 3");
    saveWorld("Quillmarsh World 1");
    saveWorld("Quillmarsh World 2");

    title->updateState(TitleMenu::TITLE);
    clickButton("New World");
    ASSERT_EQ(title->getState(), TitleMenu::CREATE_WORLD);
    EXPECT_EQ(title->getField("world_name_field")->getText(), "Quillmarsh World 3");
    EXPECT_EQ(title->getField("world_size_field")->getText(), "250");
    EXPECT_EQ(title->getField("port_field")->getText(), "6083");
    // The entry rows stand at their fractions of the screen.
    TextField* name = title->getField("world_name_field");
    EXPECT_EQ(name->getMinX(), 384);
    EXPECT_EQ(name->getMaxX(), 1152);
    EXPECT_EQ(name->getMinY(), 504 - 20);
    EXPECT_EQ(name->getMaxY(), 504 + 20);

    // An existing name: nothing is posted and the form stays.
    name->setText("Quillmarsh World 2");
    clickButton("Create World");
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(title->getState(), TitleMenu::CREATE_WORLD);

    name->setText("fresh");
    title->getField("seed_field")->setText("42");
    title->getField("world_size_field")->setText("200");
    clickButton("Create World");
    ASSERT_EQ(requests.size(), 1u);
    const Request& request = requests[0];
    EXPECT_EQ(request.type, HexEvent::NEW_GAME_REQUEST_EVENT);
    EXPECT_EQ(request.name, "Player");
    EXPECT_EQ(request.worldName, "fresh");
    EXPECT_EQ(request.size, 200u);
    EXPECT_EQ(request.seed, 42u);
    EXPECT_EQ(request.port, 6083u);
    EXPECT_EQ(title->getState(), TitleMenu::CREATING_WORLD);
    EXPECT_EQ(title->getField("status_field")->getText(), "Creating world...");
}

TEST_F(TitleMenuTest, AnEmptyPortFailsToParseInEveryFormAndTheFormStays) {
    saveWorld("kept");
    struct Case {
        TitleMenu::TitleMenuState form;
        std::string button;
    };
    for (const Case& c : {Case{TitleMenu::CREATE_WORLD, "Create World"}, Case{TitleMenu::LOAD_WORLD, "load_world kept"},
                          Case{TitleMenu::JOIN_WORLD, "join_world"}}) {
        title->updateState(c.form);
        title->getField("port_field")->setText("");
        testing::internal::CaptureStdout();
        clickButton(c.button);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("Failed to parse world settings. stoi\n"), std::string::npos) << c.button << printed;
        EXPECT_EQ(title->getState(), c.form) << c.button;
    }
    EXPECT_TRUE(requests.empty());
}

TEST_F(TitleMenuTest, LoadAndJoinPostTheirRequests) {
    saveWorld("old world");
    title->updateState(TitleMenu::LOAD_WORLD);
    testing::internal::CaptureStdout();
    clickButton("load_world old world");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("world_name: old world"), std::string::npos) << printed;
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].worldName, "old world");
    EXPECT_EQ(title->getState(), TitleMenu::LOADING_WORLD);

    // An empty address goes out as typed.
    title->updateState(TitleMenu::JOIN_WORLD);
    clickButton("join_world");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].type, HexEvent::JOIN_GAME_REQUEST_EVENT);
    EXPECT_EQ(requests[1].ip, "");
    EXPECT_EQ(title->getState(), TitleMenu::JOINING_WORLD);
    EXPECT_EQ(title->getField("status_field")->getText(), "Joining world...");

    EXPECT_EQ(title->getButton("cancel_world_start_failed"), nullptr) << "joining shows no button";
    EXPECT_TRUE(title->getButtons().empty());
}

TEST_F(TitleMenuTest, TheLoadListShowsTenWorldsAndScrollsWithinThem) {
    std::set<std::string> all;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "world" + std::to_string(i);
        saveWorld(name);
        all.insert(name);
    }
    title->updateState(TitleMenu::LOAD_WORLD);
    auto listed = [this] {
        int count = 0;
        for (const auto& [key, button] : title->getButtons()) count += key.rfind("load_world ", 0) == 0;
        return count;
    };
    EXPECT_EQ(listed(), 10);
    auto scroll = [this](int32_t amount) {
        EventHandler::addEvent(HexEvent::makeMouseScrollEvent(0, amount));
        drain();
    };
    scroll(-1);
    scroll(-1);
    EXPECT_EQ(title->getListOffset(), 2);
    EXPECT_EQ(listed(), 10);
    scroll(-1);
    EXPECT_EQ(title->getListOffset(), 2) << "past the end, the rebuild keeps the last position";
    scroll(1);
    scroll(1);
    scroll(1);
    EXPECT_EQ(title->getListOffset(), 0);

    // Scrolling outside the load form does nothing.
    title->updateState(TitleMenu::TITLE);
    scroll(-1);
    EXPECT_EQ(title->getListOffset(), 0);
}

TEST_F(TitleMenuTest, TheLoadingBarStartsEmptyAfterEachStateChangeAndKeepsItsFraction) {
    title->updateState(TitleMenu::CREATING_WORLD);
    title->setLoadingProgress(-0.5, "Generating");
    EXPECT_EQ(title->getLoadingProgress(), 0.0);
    title->setLoadingProgress(1.5, "Generating");
    EXPECT_EQ(title->getLoadingProgress(), 1.0);
    title->setLoadingProgress(0.5, "Loading world");
    title->setBorders(0, 1024, 0, 768);
    EXPECT_EQ(title->getLoadingProgress(), 0.5) << "a resize keeps the progress";
    EXPECT_EQ(title->getLoadingText(), "Loading world");
    title->updateState(TitleMenu::LOADING_WORLD);
    EXPECT_EQ(title->getLoadingProgress(), 0.0);
    EXPECT_EQ(title->getLoadingText(), "");
}

TEST_F(TitleMenuTest, TheFailureScreenShowsTheMessageAndTheLinesUnderIt) {
    title->setFailureMessage("Failed to start the world server.\nfirst line\nlast line");
    title->updateState(TitleMenu::WORLD_START_FAILED);
    EXPECT_EQ(title->getField("status_field")->getText(), "Failed to start the world server.");
    ASSERT_NE(title->getField("status_field_2"), nullptr);
    EXPECT_EQ(title->getField("status_field_1")->getText(), "first line");
    EXPECT_EQ(title->getField("status_field_2")->getText(), "last line");
    EXPECT_LT(title->getField("status_field_2")->getMaxY(), title->getField("status_field_1")->getMinY() + 1);
    clickButton("cancel_world_start_failed");
    EXPECT_EQ(title->getState(), TitleMenu::TITLE);
}

TEST_F(TitleMenuTest, TheTitleWordIsCentredAndOutlinedAlongEachLetterOnly) {
    title->updateState(TitleMenu::TITLE);
    const auto& letters = title->getLetters();
    ASSERT_EQ(letters.size(), 10u) << "QUILLMARSH";
    // W = 1280: cells of 10 pixels, columns 15 apart, the first letter at 250.
    EXPECT_FLOAT_EQ(letters.begin()->first.first, 250.0f);
    EXPECT_FLOAT_EQ(letters.begin()->first.second, 480.0f);
    double lowest = 1e9;
    double highest = -1e9;
    size_t cells = 0;
    for (const auto& [key, button] : title->getButtons()) {
        if (key.rfind(TitleMenu::TITLE_CELL_PREFIX, 0) != 0) continue;
        ++cells;
        lowest = std::min(lowest, button->getPos().x);
        highest = std::max(highest, button->getPos().x);
        EXPECT_EQ(button->getShape(), DebugButton::CIRCLE);
    }
    EXPECT_NEAR(highest - lowest, 780.0, 1e-3) << "52 column steps";
    size_t listed = 0;
    for (const auto& [origin, letter] : letters) listed += letter.size();
    EXPECT_EQ(cells, listed);

    // The I is one column of six: inner edges between its cells stay open.
    const auto i = std::next(letters.begin(), 2);
    ASSERT_EQ(i->second.size(), 6u);
    const HexDraw::vec2d origin{i->first.first, i->first.second};
    EXPECT_EQ(title->outlineEdges(HexCoord2d(0, 0), origin), (std::vector<int>{0, 1, 3, 4, 5}));
    EXPECT_EQ(title->outlineEdges(HexCoord2d(0, 2), origin), (std::vector<int>{0, 1, 3, 4}));
    // A cell of no letter (an unknown origin) shows all six.
    EXPECT_EQ(title->outlineEdges(HexCoord2d(0, 0), {1, 1}).size(), 6u);

    // A click on a cell runs nothing; hovering between two cells can light both.
    const HexDraw::vec2d first = title->getButton("title_text_0")->getPos();
    click(static_cast<int32_t>(first.x), static_cast<int32_t>(first.y));
    EXPECT_EQ(title->getState(), TitleMenu::TITLE);
}

} // namespace
