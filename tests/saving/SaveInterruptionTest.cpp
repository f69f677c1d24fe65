// A world save interrupted at every file operation in turn, by a kill (a
// forked child that ends on the spot) or by the operation failing, for a
// first save and for a later one, with and without a file system that can
// exchange two folders in one rename. After each interruption the world is
// started again from the folder, and the folder must hold, byte for byte,
// either the previous save or the new one.
#include "saving/SaveFileHandler.h"

#include "../TemporaryFolder.h"
#include "FileFaultHook.h"
#include "HexIdMaker.h"
#include "HexWorld.h"
#include "SavingTestSupport.h"
#include "TickHandler.h"
#include "random/HexRandom.h"
#include "saving/PlainPathComponent.h"
#include "terrain/HexTerrain.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

namespace fs = std::filesystem;

namespace {

// Every entry under a folder: relative path -> file bytes, "<folder>" or the
// link target. Empty when the folder does not exist.
using Tree = std::map<std::string, std::string>;

Tree snapshot(const fs::path& root) {
    Tree tree;
    if (!fs::exists(root)) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().string().substr(root.string().size() + 1);
        if (entry.is_symlink()) {
            tree[name] = "<link>" + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            tree[name] = "<folder>";
        } else {
            tree[name] = TemporaryFolder::read(entry.path().string());
        }
    }
    return tree;
}

// The fault hook's state: which operation (counted from 1) is interrupted,
// and how.
struct Fault {
    enum Mode { NONE, KILL, FAIL };
    Mode mode = NONE;
    int at = 0;
    int seen = 0;
    bool noExchange = false; // the file system cannot exchange folders
    std::string interrupted;  // the operation that was hit
    std::string watched;      // firstOperationOn: the path ending looked for
    int watchedAt = 0;        // and the number of its first operation
};
Fault fault;

constexpr int KILLED = 42;

int faultHook(FileFaultHook::Operation operation, const std::string& path) {
    if (fault.noExchange && operation == FileFaultHook::Operation::EXCHANGE) {
        return EINVAL;
    }
    ++fault.seen;
    if (!fault.watched.empty() && fault.watchedAt == 0 && path.size() >= fault.watched.size() &&
        path.compare(path.size() - fault.watched.size(), fault.watched.size(), fault.watched) == 0) {
        fault.watchedAt = fault.seen;
    }
    if (fault.mode == Fault::NONE || fault.seen != fault.at) {
        return 0;
    }
    fault.interrupted = std::string(FileFaultHook::nameOf(operation)) + " " + path;
    if (fault.mode == Fault::KILL) {
        ::_exit(KILLED);
    }
    return EIO;
}

struct SaveInterruptionTest : testing::Test {
    // On a memory file system where there is one: fsync costs nothing there,
    // and a kill leaves exactly what it leaves on a disk.
    TemporaryFolder root{fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()};
    std::string executable = (root.path() / "bin" / "quillmarsh").string();
    char* argv[1] = {executable.data()};
    fs::path saves = root.path() / "bin" / ".." / "saves";
    fs::path save = saves / "w";
    Tree previous; // save A (with a player folder and a file no step writes)
    Tree next;     // save B

    SaveInterruptionTest() {
        loadShippedTiles();
        fs::create_directories(root.path() / "bin");
    }
    void TearDown() override { FileFaultHook::uninstall(); }

    // Save A is a flat world with seed 11; save B has seed 22 and a stone
    // tile. The generator, the tick and the id counter are set alike before
    // every save (setClock), so equal worlds give equal bytes.
    static void buildState(HexWorld& world, bool second) {
        testing::internal::CaptureStdout();
        const bool built = world.initializeWithoutEvents(FLAT_TERRAIN);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(built);
        world.setWorldUid(uidOf('q'));
        world.setSeed(second ? 22 : 11);
        if (second) {
            world.getTerrain()->getColumn(HexCoord2d(3, 4)).setTileType(
                5, static_cast<unsigned char>(HexTileLibrary::getInstance()->getTileId("stone")));
        }
    }
    static void setClock(bool second) {
        HexRandom::seed(second ? 2 : 1);
        TickHandler::getInstance()->setTick(second ? 2000 : 1000);
        HexIdMaker::getInstance()->setLastId(second ? 90000 : 80000);
    }

    static SaveFileHandler::SaveResult saveWorld(HexWorld& world, char** argv, bool second) {
        setClock(second);
        fault.seen = 0; // only the save's own operations count
        testing::internal::CaptureStdout();
        const SaveFileHandler::SaveResult result = SaveFileHandler(1, argv, "w").saveWorld(&world);
        testing::internal::GetCapturedStdout();
        return result;
    }

    SaveFileHandler::SaveResult saveState(bool second) {
        HexWorld world(8, true, "w", 1, argv);
        buildState(world, second);
        return saveWorld(world, argv, second);
    }

    void write(const Tree& tree) {
        fs::remove_all(saves);
        for (const auto& [name, bytes] : tree) {
            if (bytes == "<folder>") {
                fs::create_directories(save / name);
            } else {
                root.write("saves/w/" + name, bytes);
            }
        }
        if (!tree.empty()) fs::create_directories(save);
    }

    void makeReferences(bool firstSave) {
        fs::remove_all(saves);
        ASSERT_EQ(saveState(false), SaveFileHandler::SaveResult::SAVED);
        root.write("saves/w/players/" + uidOf('p') + "/creatures.txt", "stored creature");
        root.write("saves/w/notes.txt", "no step writes this");
        previous = snapshot(save);
        ASSERT_EQ(saveState(true), SaveFileHandler::SaveResult::SAVED);
        next = snapshot(save);
        ASSERT_NE(previous, next);
        ASSERT_EQ(next.at("players/" + uidOf('p') + "/creatures.txt"), "stored creature");
        ASSERT_EQ(next.at("notes.txt"), "no step writes this");
        if (firstSave) {
            fs::remove_all(saves);
            ASSERT_EQ(saveState(true), SaveFileHandler::SaveResult::SAVED);
            next = snapshot(save);
        }
        // Both references load as the worlds they were saved from.
        for (const Tree* reference : {&previous, &next}) {
            write(*reference);
            HexWorld loaded(8, true, "w", 1, argv);
            testing::internal::CaptureStdout();
            ASSERT_TRUE(loaded.initializeWithoutEvents(FLAT_TERRAIN));
            loaded.initializeWithEvents();
            testing::internal::GetCapturedStdout();
            HexWorld saved(8, true, "w", 1, argv);
            buildState(saved, reference == &next);
            EXPECT_EQ(loaded.getSeed(), saved.getSeed());
            for (int q = 0; q < 8; ++q)
                for (int r = 0; r < 8; ++r)
                    for (int z = 0; z < HexTerrain::TERRAIN_HEIGHT; ++z)
                        ASSERT_EQ(loaded.getTerrain()->getColumn(HexCoord2d(q, r)).getTileTypeByte(z),
                                  saved.getTerrain()->getColumn(HexCoord2d(q, r)).getTileTypeByte(z));
        }
    }

    // Runs the start-up's recovery on the folder and checks that it then holds
    // exactly the previous save (or none, for a first save) or the new one,
    // and that nothing of the interrupted save is left over.
    Tree expectWholeSave(const Tree& before, const std::string& context) {
        testing::internal::CaptureStdout();
        bool exists = false;
        try {
            exists = SaveFileHandler(1, argv, "w").prepareSaveFolder();
        } catch (const std::exception& error) {
            ADD_FAILURE() << context << ": start-up failed: " << error.what();
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_LE(std::count(out.begin(), out.end(), '\n'), 1) << context << ": says more than one line\n" << out;
        EXPECT_EQ(out.find("Error"), std::string::npos) << context << "\n" << out;
        const Tree now = snapshot(save);
        EXPECT_TRUE(now == before || now == next) << context << ": the folder holds a mix of saves\n" << out;
        // What the line says matches what the folder holds.
        if (now == next && now != before) {
            EXPECT_EQ(out.find("unfinished"), std::string::npos) << context << ": the new save is in place\n" << out;
        }
        EXPECT_EQ(exists, !now.empty()) << context;
        // The work folder keeps nothing of the save but what could not be
        // removed (set aside).
        for (const char* stage : {"w.new", "w.ready", "w.old"}) {
            EXPECT_FALSE(fs::exists(saves / SAVE_WORK_FOLDER / stage)) << context << ": left over " << stage;
        }
        return now;
    }

    // The number (counted from 1) of the first operation whose path ends
    // with the text, in an uninterrupted save.
    int firstOperationOn(HexWorld& world, bool noExchange, const std::string& ending) {
        fault = Fault{};
        fault.noExchange = noExchange;
        fault.watched = ending;
        FileFaultHook::install(faultHook);
        saveWorld(world, argv, true);
        FileFaultHook::uninstall();
        return fault.watchedAt;
    }

    // Interrupts the save at operation 1, 2, ... until one runs to its end.
    // Without folder exchange only the operations from the end of the
    // staging on are interrupted: the staging itself is the same as with it.
    void interruptEveryOperation(bool firstSave, Fault::Mode mode, bool noExchange) {
        makeReferences(firstSave);
        const Tree before = firstSave ? Tree{} : previous;
        fault = Fault{};
        fault.noExchange = noExchange;
        // The new state is built once; each attempt saves it afresh.
        fs::remove_all(saves);
        HexWorld world(8, true, "w", 1, argv);
        buildState(world, true);
        int first = 1;
        if (noExchange) {
            write(before);
            first = firstOperationOn(world, true, "w.ready");
            ASSERT_GT(first, 64 * 4);
        }
        FileFaultHook::install(faultHook);
        int operations = 0;
        Tree now = {{"", "unknown"}};
        for (int at = first;; ++at) {
            if (now != before) {
                write(before);
            }
            fault.mode = mode;
            fault.at = at;
            fault.seen = 0;
            bool completed = false;
            std::string context = std::string(firstSave ? "first" : "later") + " save, " +
                                  (mode == Fault::KILL ? "killed" : "failed") + " at operation " + std::to_string(at);
            if (mode == Fault::KILL) {
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    const int quiet = ::open("/dev/null", O_WRONLY);
                    ::dup2(quiet, 1);
                    setClock(true);
                    fault.seen = 0;
                    SaveFileHandler(1, argv, "w").saveWorld(&world);
                    ::_exit(0);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                ASSERT_TRUE(WIFEXITED(status)) << context;
                completed = WEXITSTATUS(status) == 0;
                ASSERT_TRUE(completed || WEXITSTATUS(status) == KILLED) << context;
            } else {
                fault.interrupted.clear();
                const SaveFileHandler::SaveResult result = saveWorld(world, argv, true);
                completed = fault.seen < at;
                context += " (" + fault.interrupted + ")";
                fault.mode = Fault::NONE;
                // The result says what is on disk before anything is recovered.
                const Tree onDisk = snapshot(save);
                switch (result) {
                case SaveFileHandler::SaveResult::SAVED:
                    EXPECT_EQ(onDisk, next) << context;
                    break;
                case SaveFileHandler::SaveResult::FAILED_PREVIOUS_KEPT:
                    EXPECT_FALSE(firstSave) << context;
                    EXPECT_EQ(onDisk, previous) << context;
                    break;
                case SaveFileHandler::SaveResult::FAILED_NO_PREVIOUS_SAVE:
                    EXPECT_TRUE(firstSave) << context;
                    EXPECT_TRUE(onDisk.empty()) << context;
                    break;
                case SaveFileHandler::SaveResult::FAILED_COMPLETED_AT_START:
                    EXPECT_TRUE(noExchange) << context;
                    break;
                }
            }
            fault.mode = Fault::NONE;
            now = expectWholeSave(before, context);
            if (HasFailure() || completed) {
                operations = at;
                break;
            }
        }
        // Every level image alone takes several operations.
        EXPECT_GT(operations, 64 * 4);
    }
};

} // namespace

TEST_F(SaveInterruptionTest, KilledAtAnyOperationOfALaterSave) { interruptEveryOperation(false, Fault::KILL, false); }
TEST_F(SaveInterruptionTest, KilledAtAnyOperationOfAFirstSave) { interruptEveryOperation(true, Fault::KILL, false); }
TEST_F(SaveInterruptionTest, KilledAtAnyOperationWithoutFolderExchange) {
    interruptEveryOperation(false, Fault::KILL, true);
}
TEST_F(SaveInterruptionTest, FailingOperationsOfALaterSave) { interruptEveryOperation(false, Fault::FAIL, false); }
TEST_F(SaveInterruptionTest, FailingOperationsOfAFirstSave) { interruptEveryOperation(true, Fault::FAIL, false); }
TEST_F(SaveInterruptionTest, FailingOperationsWithoutFolderExchange) {
    interruptEveryOperation(false, Fault::FAIL, true);
}

TEST(SaveWorkFolderTest, CanNeverBeAWorld) { EXPECT_FALSE(isPlainPathComponent(SAVE_WORK_FOLDER)); }
