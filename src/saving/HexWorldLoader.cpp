#include "saving/HexWorldLoader.h"

#include "HexFileLoader.h"
#include "HexVersionNumber.h"
#include "HexWorld.h"

HexWorldLoader::HexWorldLoader(HexWorld* world) : world(world) {}

bool HexWorldLoader::saveWorldToDisk(const std::string& path) {
    // The version written is the format's, not the build's: a save always
    // says 0.1.2169, clean.
    HexFileLoader::FileContents contents;
    HexFileLoader::Entries& version = contents["version"];
    version.emplace_back("major", "0");
    version.emplace_back("minor", "1");
    version.emplace_back("patch", "2169");
    version.emplace_back("dirty", "0");
    contents["seed"].emplace_back("seed", std::to_string(world->getSeed()));
    contents["world_uid"].emplace_back("world_uid", world->getWorldUid());
    return HexFileLoader::saveFileContents(path, contents);
}

void HexWorldLoader::loadWorldFromDisk(const std::string& path) {
    const HexFileLoader::FileContents contents = HexFileLoader::loadFileContents(path);
    HexVersionNumber version{0, 0, 0, false};
    // Sections come in name order, so the seed is set before the unique id.
    for (const auto& [section, entries] : contents) {
        if (section == "version") {
            for (const auto& [key, value] : entries) {
                if (key == "major") {
                    version.major = std::stoi(value);
                } else if (key == "minor") {
                    version.minor = std::stoi(value);
                } else if (key == "patch") {
                    version.patch = std::stoi(value);
                } else if (key == "dirty") {
                    version.dirty = std::stoi(value) != 0;
                }
            }
        } else if (section == "seed") {
            for (const auto& [key, value] : entries) {
                if (key == "seed") {
                    world->setSeed(static_cast<uint32_t>(std::stoull(value)));
                }
            }
        } else if (section == "world_uid") {
            for (const auto& [key, value] : entries) {
                if (key == "world_uid") {
                    world->setWorldUid(value);
                }
            }
        }
    }
    world->setSaveVersion(version);
}
