// The local user's profile: the profile uid that every server this
// installation joins knows the player by, kept in "user_profile.txt" in the
// saves folder beside the executable's folder and made once, on first need.
// A server stores a logged-out player's creature under that uid, so the uid is
// the only proof of ownership: it is drawn from the operating system's random
// source, its file is readable by its owner only, and it is never printed.
// generateUniqueId also makes the unique ids of new worlds.
//
// Made on the stack for one call, on the main thread.
#pragma once

#include <filesystem>
#include <string>

extern const char* const PROFILE_RELATIVE_PATH_TO_SAVES_FOLDER; // "../saves"
extern const char* const RELATIVE_PATH_TO_PROFILE_FILE;         // "user_profile.txt"

class ProfileHandler {
public:
    struct UserProfile {
        std::string uid; // the profile uid
    };

    // Finds the saves folder from the executable's path (argv[0]); creates nothing.
    ProfileHandler(int argc, char** argv);
    virtual ~ProfileHandler() = default;

    // The local user's uid, making the profile file (and the saves folder)
    // when nothing exists at its path. Throws when the file cannot be read
    // ("Error. Could not open file ...") or holds no valid uid, and when the
    // new profile could not be written, since a uid that is not kept would
    // lose the player's stored creature at the next start.
    std::string getProfileUniqueId();

    // 100 letters a to z, each drawn uniformly from the operating system's
    // random source (never from the simulation's seeded generator).
    static std::string generateUniqueId();

    // The uid of the file's "profile" section (the last "uid" entry wins),
    // empty when it has none. Throws the data-file reader's error.
    static UserProfile loadProfileFromDisk(const std::filesystem::path& file);
    // Replaces the file, atomically, with mode 0600; false after an "Error. " line.
    static bool saveSaveProfileToDisk(const UserProfile& profile, const std::filesystem::path& file);

    const std::filesystem::path& getSavesFolder() const { return savesFolder; }

private:
    int argumentCount;
    char** argumentVector;                 // not owned; only the first is read
    std::filesystem::path savesFolder;     // the saves folder beside the executable's folder
};
