// The game started as a process without --disable_graphics: on a display it
// opens its 1200 x 675 window titled "Quillmarsh" with its icons, keeps the
// console and the tick going, and ends cleanly (with its save) when told to
// on the console or when its window is closed; without a display it stops at
// once with one "Error." line and status 1.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib defines short macro names (None, Status, Bool).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

const std::vector<std::string> WINDOWED = {"--skip_title", "--flat_terrain", "--world_size", "16", "--seed", "3",
                                           "--world_name", "windowed"};

bool hasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// The test's own connection to the display, to look at the game's window
// from outside as a window manager would.
class DisplayConnection {
public:
    DisplayConnection() : display(XOpenDisplay(nullptr)) {}
    ~DisplayConnection() {
        if (display != nullptr) XCloseDisplay(display);
    }
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    Display* get() const { return display; }

    // The 32-bit items of a window's property; empty when it has none.
    std::vector<unsigned long> property(Window window, const char* name, Atom type) const {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> items;
        const Atom atom = XInternAtom(display, name, True);
        if (atom != None && XGetWindowProperty(display, window, atom, 0, 1 << 20, False, type, &actualType, &format,
                                               &count, &after, &data) == Success) {
            if (data != nullptr && format == 32) {
                const auto* values = reinterpret_cast<const unsigned long*>(data);
                items.assign(values, values + count);
            }
        }
        if (data != nullptr) XFree(data);
        return items;
    }

    // The top-level window whose owner process is pid; None until it exists.
    Window windowOf(pid_t pid, std::chrono::milliseconds timeout) const {
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(timeout);
        while (std::chrono::steady_clock::now() < end) {
            Window root = DefaultRootWindow(display);
            Window parent = None;
            Window* children = nullptr;
            unsigned int count = 0;
            Window found = None;
            if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
                for (unsigned int i = 0; i < count && found == None; ++i) {
                    const std::vector<unsigned long> owner = property(children[i], "_NET_WM_PID", XA_CARDINAL);
                    if (owner.size() == 1 && owner[0] == static_cast<unsigned long>(pid)) found = children[i];
                }
                if (children != nullptr) XFree(children);
            }
            if (found != None) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return None;
    }

    // What a window manager sends when the user clicks the close button.
    void askToClose(Window window) const {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }

private:
    Display* display;
};

// The lines of a text that start with the prefix.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
    return found;
}

} // namespace

TEST(ProgramEntryWindowTest, TheWindowOpensTicksWithTheConsoleAndClosingItSavesAndEnds) {
    if (!hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    DisplayConnection display;
    ASSERT_NE(display.get(), nullptr);
    GameProcess game(WINDOWED);
    ASSERT_TRUE(game.waitForOutput("World initialization complete.\n")) << game.output() << game.errors();
    const Window window = display.windowOf(game.processId(), std::chrono::seconds(10));
    ASSERT_NE(window, static_cast<Window>(None)) << "no window of the game's process";

    char* title = nullptr;
    ASSERT_NE(XFetchName(display.get(), window, &title), 0);
    EXPECT_EQ(std::string(title), "Quillmarsh");
    XFree(title);
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display.get(), window, &attributes), 0);
    EXPECT_EQ(attributes.width, 1200);
    EXPECT_EQ(attributes.height, 675);
    EXPECT_EQ(attributes.map_state, IsViewable);
    // _NET_WM_ICON: width, height and the pixels of each icon in turn.
    const std::vector<unsigned long> icons = display.property(window, "_NET_WM_ICON", XA_CARDINAL);
    ASSERT_GE(icons.size(), 2u) << "the window has icons";
    EXPECT_EQ(icons[0], icons[1]) << "square icons";

    // The console is read and its commands run in a tick.
    game.send("draw_order\n");
    EXPECT_TRUE(game.waitForOutput("draw_order tracing on\n")) << game.output();

    display.askToClose(window);
    EXPECT_EQ(game.wait(std::chrono::seconds(20), true), 0) << game.errors();
    const std::string out = game.output();
    EXPECT_NE(out.find("Saving world...done.\n"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(game.workingFolder().saves() / "windowed" / "world.txt"));
    EXPECT_TRUE(std::filesystem::exists(game.workingFolder().path() / "input_config.txt"));
    EXPECT_EQ(game.errors(), "");
    EXPECT_TRUE(linesStartingWith(out, "Error").empty()) << out;
}

TEST(ProgramEntryWindowTest, StopOnTheConsoleEndsAWindowedGameCleanly) {
    if (!hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    GameProcess game(WINDOWED);
    ASSERT_TRUE(game.waitForOutput("World initialization complete.\n")) << game.output() << game.errors();
    game.send("stop\n");
    EXPECT_EQ(game.wait(std::chrono::seconds(20), true), 0) << game.errors();
    EXPECT_NE(game.output().find("Saving world...done.\n"), std::string::npos) << game.output();
    EXPECT_EQ(game.errors(), "");
}

TEST(ProgramEntryWindowTest, WithoutADisplayTheStartStopsWithOneErrorLine) {
    GameProcess game(WINDOWED, std::make_shared<GameRoot>(), {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    EXPECT_EQ(game.wait(), 1);
    const std::string out = game.output();
    const std::string err = game.errors();
    EXPECT_EQ(linesStartingWith(out + err, "Error").size(), 1u) << out << err;
    EXPECT_EQ(err.rfind("Error. The game window could not be opened", 0), 0u) << err;
    EXPECT_EQ(err.find("signal"), std::string::npos) << "ended as a crash: " << err;
    EXPECT_NE(out.find("Failed to initialize GLFW\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("World initialization complete."), std::string::npos) << "no world is built";
    EXPECT_FALSE(std::filesystem::exists(game.workingFolder().saves() / "windowed"));
}
