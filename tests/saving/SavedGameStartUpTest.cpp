// The game started on saved folders that are damaged, half made or in the
// way: it stops with one clear error and status 1 and leaves the folder as it
// was, or starts a new world after saying what it did with the old folder.
#include "../GameProcess.h"

#include "saving/SaveFileHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Serves both to make the save and to start on it again. With --create_only last the process ends
// by itself after saving; the test that needs a running server drops the last element, so that
// option must stay at the end.
const std::vector<std::string> CREATE = {"--disable_graphics", "--flat_terrain", "--world_size", "16",
                                         "--world_name", "w1", "--create_only"};

// Maps the full path of each regular file to its bytes, for comparing a folder before and after a
// start. FIFOs, device links, broken links and folders are left out: reading a FIFO could block
// and /dev/zero has no end.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[entry.path().string()] = TemporaryFolder::read(entry.path().string());
    }
    return files;
}

// Gives the same bytes on each run, so a failure can be repeated. The state wraps at 2^32 and its
// top byte is taken, as the low bits of such a generator repeat after short periods. From 99 the
// first state is 1178692198, whose top byte is 70, the letter F.
std::string noise(std::size_t size) {
    std::string bytes;
    uint32_t state = 99;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

} // namespace

// The game writes one real save, then each case overwrites a single file in it, starts the game
// again and expects a refusal that changes nothing on disk. Both files are put back after each
// case, so no case sees the damage of the one before.
TEST(SavedGameStartUpTest, DamagedSaveFilesStopTheStartUpAndLeaveTheSaveAsItWas) {
    auto root = std::make_shared<GameRoot>();
    {
        GameProcess first(CREATE, root);
        ASSERT_EQ(first.wait(), 0) << first.errors();
    }
    const fs::path save = root->saves() / "w1";
    ASSERT_TRUE(fs::exists(save / "tick.txt"));
    const std::string tick = TemporaryFolder::read((save / "tick.txt").string());
    const std::string world = TemporaryFolder::read((save / "world.txt").string());

    struct Case {
        std::string file;    // under the save folder
        std::string bytes;   // written in its place
        std::string error;   // the start of the error line, after "Error. " and the path
    };
    // Apart from the noise, the texts are well-formed sections with one thing wrong: a word for a
    // number, a negative id, or a missing seed section. This shows that values are checked as well
    // as the layout.
    const std::vector<Case> cases = {
        {"tick.txt", noise(4000), ": there is more after its last section"},
        {"tick.txt", "tick\n{\n    tick: soon\n}\nuid\n{\n    0: 5\n}\n", ": key \"tick\" of section \"tick\" holds"},
        {"tick.txt", "tick\n{\n    tick: 5\n}\nuid\n{\n    0: -3\n}\n", ": key \"0\" of section \"uid\" holds"},
        {"world.txt", "version\n{\n    major: 0\n}\n", ": key \"seed\" of section \"seed\" is missing"},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the snapshot and the new process read them.
        std::ofstream(save / c.file, std::ios::binary) << c.bytes;
        // Taken after the damage: the damaged file itself must survive the refused start byte for
        // byte.
        const auto before = contents(root->saves());
        GameProcess again(CREATE, root);
        EXPECT_EQ(again.wait(), 1) << c.file;
        const std::string err = again.errors();
        // The game names the folder as it builds it, beside its own folder.
        const fs::path named = root->path() / "bin" / ".." / "saves" / "w1" / c.file;
        // A search backwards from position 0 can match only at the start, so this tests a prefix
        // and leaves the rest of the message open.
        EXPECT_EQ(err.rfind("Error. " + named.string() + c.error, 0), 0u) << err;
        EXPECT_EQ(err.find("signal"), std::string::npos) << err;
        // A save at this point would replace the damaged files with a new world.
        EXPECT_EQ(again.output().find("Saving world"), std::string::npos);
        EXPECT_EQ(contents(root->saves()), before) << c.file;
        std::ofstream(save / "tick.txt", std::ios::binary) << tick;
        std::ofstream(save / "world.txt", std::ios::binary) << world;
    }
}

// What stands in place of a saved file may be anything: the start never
// waits on it, never reads it without end, never loses a level, and says one
// "Error." line about it.
TEST(SavedGameStartUpTest, SavedFilesThatAreNoPlainFilesOrAreDamagedStopTheStartWithOneLine) {
    auto root = std::make_shared<GameRoot>();
    {
        GameProcess first(CREATE, root);
        ASSERT_EQ(first.wait(), 0) << first.errors();
    }
    const fs::path save = root->saves() / "w1";
    const fs::path level = save / "terrain" / "level_5.png";
    ASSERT_TRUE(fs::exists(level));
    const std::string tick = TemporaryFolder::read((save / "tick.txt").string());
    const std::string world = TemporaryFolder::read((save / "world.txt").string());
    const std::string image = TemporaryFolder::read(level.string());
    const std::string colors = TemporaryFolder::read((save / "terrain" / "colormap.txt").string());
    // Removes whatever a case left before writing the good bytes. Writing straight away would
    // block on a FIFO, go through a link into the device, or fail on a folder. The colour map is
    // not removed because its case changes only the bytes, which the rewrite truncates.
    const auto restore = [&] {
        for (const fs::path& path : {save / "tick.txt", save / "world.txt", level}) {
            std::error_code ignored;
            // Deletes a link itself and not its target, and a folder with its content.
            fs::remove_all(path, ignored);
        }
        std::ofstream(save / "tick.txt", std::ios::binary) << tick;
        std::ofstream(save / "world.txt", std::ios::binary) << world;
        std::ofstream(level, std::ios::binary) << image;
        std::ofstream(save / "terrain" / "colormap.txt", std::ios::binary) << colors;
    };
    // Spelled with "bin/.." as the game prints it, since the errors are compared as text; the
    // cases do their damage through the plain path in save.
    const fs::path named = root->path() / "bin" / ".." / "saves" / "w1";
    struct Case {
        const char* what;
        // Run just before the start. A failed ASSERT in it ends only this function, and the test
        // goes on to the start.
        std::function<void()> damage;
        std::string error; // the start of the one error line
    };
    const std::string namedTick = (named / "tick.txt").string();
    const std::string namedLevel = (named / "terrain" / "level_5.png").string();
    const std::string namedWorld = (named / "world.txt").string();
    // Three kinds of damage: something other than a regular file in the place of one, text that
    // breaks a rule of its format, and level images that are gone or cut in half. A tick of "+7"
    // is refused although SaveSerializer's number readers accept a plus sign, so the tick follows
    // a stricter rule.
    const std::vector<Case> cases = {
        // The world file is what tells a save from no save: whatever stands
        // in its place makes the save damaged, never absent.
        {"world is a FIFO", [&] { fs::remove(save / "world.txt");
                                  // Opening a FIFO for reading normally waits until a writer
                                  // comes, so the type has to be checked without such an open.
                                  ASSERT_EQ(::mkfifo((save / "world.txt").c_str(), 0600), 0); },
         "Error. Could not open file " + namedWorld + ": not a regular file."},
        {"world is a link to an endless device", [&] { fs::remove(save / "world.txt");
                                                        // The link leads to a device that yields zero bytes
                                                        // without end; reading up to the end of the file
                                                        // would not return.
                                                        fs::create_symlink("/dev/zero", save / "world.txt"); },
         "Error. Could not open file " + namedWorld + ": not a regular file."},
        {"world is a folder", [&] { fs::remove(save / "world.txt"); fs::create_directory(save / "world.txt"); },
         "Error. Could not open file " + namedWorld + ": not a regular file."},
        {"world is a broken link", [&] { fs::remove(save / "world.txt");
                                         // A check for existence that follows links answers no
                                         // here, which would make the save look absent and a new
                                         // world could take its place.
                                         fs::create_symlink(save / "no_such_file", save / "world.txt"); },
         "Error. Could not open file " + namedWorld + ": not a regular file."},
        {"tick is a link to an endless device", [&] { fs::remove(save / "tick.txt");
                                                       fs::create_symlink("/dev/zero", save / "tick.txt"); },
         "Error. Could not open file " + namedTick + ": not a regular file."},
        {"tick is a FIFO", [&] { fs::remove(save / "tick.txt");
                                 ASSERT_EQ(::mkfifo((save / "tick.txt").c_str(), 0600), 0); },
         "Error. Could not open file " + namedTick + ": not a regular file."},
        {"tick has a sign", [&] { std::ofstream(save / "tick.txt") << "tick\n{\n    tick: +7\n}\nuid\n{\n    0: 5\n}\n"; },
         "Error. " + namedTick + ": key \"tick\" of section \"tick\" holds"},
        {"tick has bytes after its last section", [&] { std::ofstream(save / "tick.txt", std::ios::app) << "junk\n"; },
         "Error. " + namedTick + ": there is more after its last section"},
        {"a level is missing", [&] { fs::remove(level); },
         "Error. The terrain level image " + namedLevel + " is missing"},
        {"a level is a FIFO", [&] { fs::remove(level); ASSERT_EQ(::mkfifo(level.c_str(), 0600), 0); },
         "Error. The terrain level image " + namedLevel + " cannot be read: not a regular file"},
        {"a level is a folder", [&] { fs::remove(level); fs::create_directory(level); },
         "Error. The terrain level image " + namedLevel + " cannot be read: not a regular file"},
        {"a level is truncated", [&] { std::ofstream(level, std::ios::binary) << image.substr(0, image.size() / 2); },
         "Error. Could not read PNG file " + namedLevel + ": "},
        {"a colour component is past 255", [&] { std::ofstream(save / "terrain" / "colormap.txt")
                                                     << "colormap\n{\n    1,2,300,4: stone\n}\n"; },
         "Error. " + (named / "terrain" / "colormap.txt").string() + ": key \"1,2,300,4\" of section \"colormap\" has"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        // Also catches a start that quietly makes up for a missing level: the new image would be
        // an extra entry in the second snapshot.
        const auto before = contents(root->saves());
        GameProcess again(CREATE, root);
        EXPECT_EQ(again.wait(), 1);
        // Both streams are joined so that an error repeated on the standard output is counted too.
        const std::string said = again.output() + again.errors();
        EXPECT_EQ(again.errors().rfind(c.error, 0), 0u) << said;
        std::size_t lines = 0;
        std::istringstream text(said);
        // Counts the lines that begin with "Error."; the word further along a line does not count.
        for (std::string line; std::getline(text, line);) lines += line.rfind("Error.", 0) == 0 ? 1 : 0;
        EXPECT_EQ(lines, 1u) << said;
        EXPECT_EQ(again.output().find("Saving world"), std::string::npos);
        EXPECT_EQ(contents(root->saves()), before);
        restore();
    }
    // Restored, the save starts again.
    GameProcess last(CREATE, root);
    // Shows that the refusals came from the damage alone and that none of the refused starts left
    // something behind that blocks a later one.
    EXPECT_EQ(last.wait(), 0) << last.errors();
}

// With no entry named world.txt at all, the folder counts as no save, unlike the broken link
// above, which counts as a damaged one. The start then goes ahead, but the old content is moved
// and not deleted.
TEST(SavedGameStartUpTest, AFolderWithoutAWorldFileIsSetAsideAndANewWorldStarts) {
    auto root = std::make_shared<GameRoot>();
    // A nested path with a folder name of 100 letters, to show that the move carries a whole tree.
    const std::string stored = "players/" + std::string(100, 'p') + "/creatures.txt";
    const std::string path = root->file("saves/w1/" + stored);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "stored";

    GameProcess process(CREATE, root);
    ASSERT_EQ(process.wait(), 0) << process.errors();
    const std::string out = process.output();
    // The first folder set aside for a world gets the number 1; it lies in the work folder, out of
    // the way of the new w1.
    const fs::path aside = root->path() / "bin" / ".." / "saves" / SAVE_WORK_FOLDER / "w1.set-aside-1";
    EXPECT_NE(out.find("holds no complete save (no world.txt); moved it to " + aside.string()), std::string::npos)
        << out;
    EXPECT_NE(out.find("Saving world...done.\n"), std::string::npos) << out;
    // The stored file is found at the same relative path with its bytes unchanged.
    EXPECT_EQ(TemporaryFolder::read((aside / stored).string()), "stored");
    EXPECT_TRUE(fs::exists(root->saves() / "w1" / "world.txt"));
}

TEST(SavedGameStartUpTest, TheSaveLineSaysWhenThereIsNoPreviousSave) {
    auto root = std::make_shared<GameRoot>();
    // Copies all but the last argument, --create_only.
    std::vector<std::string> server(CREATE.begin(), CREATE.end() - 1); // runs until told to stop
    GameProcess process(server, root);
    // The obstacle may be put down only after the start is over, because a start that finds a file
    // at this place refuses to run, as the next test shows.
    ASSERT_TRUE(process.waitForOutput("World initialization complete.")) << process.output() << process.errors();
    // A file put where the save folder belongs while the world runs.
    fs::create_directories(root->saves());
    std::ofstream(root->saves() / "w1") << "a file where the save folder belongs";
    // Stopping makes the server save, and that save meets the file.
    process.send("stop\n");
    // Nothing was kept of the session: the status says so.
    ASSERT_EQ(process.wait(), 1) << process.errors();
    EXPECT_NE(process.output().find("failed; there is no previous save.\n"), std::string::npos) << process.output();
    // The failed save must not delete or overwrite what stands in its way.
    EXPECT_EQ(TemporaryFolder::read((root->saves() / "w1").string()), "a file where the save folder belongs");
}

// The same obstacle as in the test before, but present from the beginning. Without --flat_terrain
// the world would have to be generated, so the missing "Generating" line proves that the folder is
// checked before that work.
TEST(SavedGameStartUpTest, AFileWhereTheSaveFolderBelongsStopsTheStartBeforeTheWorldIsMade) {
    auto root = std::make_shared<GameRoot>();
    fs::create_directories(root->saves());
    std::ofstream(root->saves() / "w1") << "a file where the save folder belongs";
    // A generated world: minutes of work that only a save could keep.
    GameProcess process({"--disable_graphics", "--world_name", "w1", "--create_only"}, root);
    ASSERT_EQ(process.wait(), 1) << process.output() << process.errors();
    const std::string err = process.errors();
    const fs::path named = root->path() / "bin" / ".." / "saves" / "w1";
    // Compared whole and not by its start: this line must be all that the error stream holds.
    EXPECT_EQ(err, "Error. The save folder " + named.string() + " is not a folder; move it away to start the world w1.\n");
    EXPECT_EQ(process.output().find("Generating"), std::string::npos) << process.output();
    EXPECT_EQ(process.output().find("Saving world"), std::string::npos) << process.output();
    EXPECT_EQ(TemporaryFolder::read((root->saves() / "w1").string()), "a file where the save folder belongs");
}

// 1025 is the first size past the limit of 1024, so it would catch a bound that is off by one.
TEST(SavedGameStartUpTest, TheCommandLineRefusesWorldsLargerThanItCanBuild) {
    // Beyond what a save may hold, and beyond what starts in reasonable time
    // and memory although a save of that size still loads.
    for (const char* size : {"8192", "2048", "1025"}) {
        SCOPED_TRACE(size);
        std::string err;
        EXPECT_EQ(GameProcess::run({"--disable_graphics", "--flat_terrain", "--world_size", size, "--create_only"},
                                   nullptr, &err),
                  1);
        // The refused text is quoted back as it was typed.
        EXPECT_EQ(err, std::string("Error. The option --world_size takes a whole number from 1 to 1024; '") + size +
                           "' is not one.\n");
    }
}

// Names the data gives (a city's citizens drawn from a list, a creature
// kind's NAME) are saved with their creatures: one that a save refuses is
// never given, so the world the server wrote starts again. Before, a name
// such as "Gob/lin" was given at world creation and the next start stopped
// with "invalid creature name".
TEST(SavedGameStartUpTest, NamesTheDataGivesThatNoSaveTakesAreNotGivenAndTheWorldStartsAgain) {
    // The test rewrites the name list and two creature files below, so it needs data of its own
    // that it may change.
    auto root = std::make_shared<GameRoot>(GameRoot::COPIED_DATA);
    std::string names = "human_names\n{\n";
    // One name for each reason to refuse: a slash, a backslash, the parent folder and 65 letters.
    // They replace the whole list, so a citizen's draw from it cannot hit a good name.
    for (const std::string& name :
         {std::string("Al/ma"), std::string("Bo\\b"), std::string(".."), std::string(65, 'c')}) {
        names += "    " + name + "\n";
    }
    names += "}\n";
    std::ofstream(root->path() / "data" / "string_lists" / "human_names.txt", std::ios::trunc) << names;
    // Changes the NAME line of one creature kind. The "    NAME: " before the name has 10
    // characters and the line end one more, hence the 11: for Goblin, 6 + 11 = 17 characters are
    // replaced.
    const auto rename = [&root](const std::string& file, const std::string& from, const std::string& to) {
        const fs::path path = root->path() / "data" / "creatures" / file;
        std::string text = TemporaryFolder::read(path.string());
        const std::size_t at = text.find("    NAME: " + from + "\n");
        // Stops when the data no longer has this line; replacing at npos would throw an error that
        // says nothing about the cause.
        ASSERT_NE(at, std::string::npos) << file;
        text.replace(at, from.size() + 11, "    NAME: " + to + "\n");
        std::ofstream(path, std::ios::trunc) << text;
    };
    rename("monsters.txt", "Goblin", "Gob/lin");
    rename("humans.txt", "Villager", "Vil/lager");

    // The fixed seed asks for the same world on each run, as the checks below need both citizens
    // and goblins in it.
    const std::vector<std::string> generated = {"--disable_graphics", "--seed", "7",
                                                "--world_name",       "named",  "--create_only"};
    {
        GameProcess first(generated, root);
        ASSERT_EQ(first.wait(std::chrono::seconds(180)), 0) << first.errors();
        const std::string said = first.output();
        // Refused names are reported on the standard output and do not stop the creation, which
        // still ends with status 0.
        EXPECT_NE(said.find("Error. Invalid name \"Al/ma\": "), std::string::npos) << said.substr(0, 4000);
        EXPECT_NE(said.find("Error. Invalid creature name \"Gob/lin\": "), std::string::npos) << said.substr(0, 4000);
    }
    const std::string creatures = TemporaryFolder::read((root->saves() / "named" / "creatures.txt").string());
    // Without creatures of both kinds, finding no refused name below would prove nothing.
    EXPECT_NE(creatures.find("    type: villager\n"), std::string::npos) << "the world has citizens";
    EXPECT_NE(creatures.find("    type: goblin\n"), std::string::npos) << "the world has goblins";
    // Each text stops right after the character that makes the name invalid, so a name that was
    // cut short behind it is found as well.
    for (const char* refused : {"Al/", "Bo\\", "Gob/", "Vil/"}) {
        EXPECT_EQ(creatures.find(refused), std::string::npos) << refused;
    }
    // The same arguments now meet the world saved by the first run, so this start has to read its
    // creatures back.
    GameProcess again(generated, root);
    EXPECT_EQ(again.wait(std::chrono::seconds(180)), 0) << again.errors();
    EXPECT_EQ(again.errors().find("Error."), std::string::npos) << again.errors();
}
