#include "saving/ProfileHandler.h"

#include "AtomicFile.h"
#include "HexFileLoader.h"
#include "saving/UniqueIdText.h"

#include <random>
#include <stdexcept>

const char* const PROFILE_RELATIVE_PATH_TO_SAVES_FOLDER = "../saves";
const char* const RELATIVE_PATH_TO_PROFILE_FILE = "user_profile.txt";

ProfileHandler::ProfileHandler(int argc, char** argv) : argumentCount(argc), argumentVector(argv) {
    std::filesystem::path executable;
    if (argumentCount > 0 && argumentVector != nullptr && argumentVector[0] != nullptr) {
        executable = argumentVector[0];
    }
    savesFolder = executable.parent_path() / PROFILE_RELATIVE_PATH_TO_SAVES_FOLDER;
}

std::string ProfileHandler::getProfileUniqueId() {
    const std::filesystem::path file = savesFolder / RELATIVE_PATH_TO_PROFILE_FILE;
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::symlink_status(file, ignored);
    if (std::filesystem::exists(status)) {
        if (std::filesystem::is_regular_file(status)) {
            // A profile made before it was kept private: close it to others now.
            std::filesystem::permissions(file, std::filesystem::perms::group_all | std::filesystem::perms::others_all,
                                         std::filesystem::perm_options::remove, ignored);
        }
        UserProfile profile = loadProfileFromDisk(file);
        if (!isUniqueIdText(profile.uid)) {
            // Handing a server an empty or malformed uid would only be refused
            // there; say what is wrong here instead (without the text itself).
            throw std::runtime_error("Error. The user profile " + file.string() +
                                     " holds no valid uid (100 letters a to z); move it away to make a new profile.");
        }
        return profile.uid;
    }
    const std::string uid = generateUniqueId();
    std::filesystem::create_directories(savesFolder);
    if (!saveSaveProfileToDisk(UserProfile{uid}, file)) {
        throw std::runtime_error("Error. Could not write the user profile " + file.string() + ".");
    }
    return uid;
}

std::string ProfileHandler::generateUniqueId() {
    // The uid proves ownership of a stored creature, so it must not be
    // guessable: draw from the operating system's source and reject the top
    // of the range so that every letter is equally likely.
    std::random_device source;
    constexpr uint64_t range = uint64_t{1} << 32;
    constexpr uint64_t limit = range - range % 26; // largest multiple of 26 in [0, 2^32]
    std::string uid;
    uid.reserve(UNIQUE_ID_LENGTH);
    while (uid.size() < UNIQUE_ID_LENGTH) {
        const uint64_t draw = static_cast<uint32_t>(source());
        if (draw < limit) {
            uid += static_cast<char>('a' + draw % 26);
        }
    }
    return uid;
}

ProfileHandler::UserProfile ProfileHandler::loadProfileFromDisk(const std::filesystem::path& file) {
    const HexFileLoader::FileContents contents = HexFileLoader::loadFileContents(file.string());
    UserProfile profile;
    auto section = contents.find("profile");
    if (section != contents.end()) {
        for (const auto& [key, value] : section->second) {
            if (key == "uid") {
                profile.uid = value;
            }
        }
    }
    return profile;
}

bool ProfileHandler::saveSaveProfileToDisk(const UserProfile& profile, const std::filesystem::path& file) {
    HexFileLoader::FileContents contents;
    contents["profile"].emplace_back("uid", profile.uid);
    return writeFileAtomicallyPrivate(file.string(), HexFileLoader::formatFileContents(contents));
}
