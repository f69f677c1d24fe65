#include "HexDefinitionLibrary.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

HexDefinitionLibrary::HexDefinitionLibrary(std::string relativeFolder, std::string duplicateFormat,
                                           std::string failureFormat)
    : relativeFolder(std::move(relativeFolder)),
      duplicateFormat(std::move(duplicateFormat)),
      failureFormat(std::move(failureFormat)) {}

void HexDefinitionLibrary::initialize(int argc, char** argv) {
    if (initialized) return;
    initialized = true;
    std::string_view programPath = (argc > 0 && argv != nullptr && argv[0] != nullptr) ? argv[0] : "";
    loadFolder(pathBesideProgram(programPath, relativeFolder));
}

void HexDefinitionLibrary::loadFolder(const std::string& folder) {
    for (const std::string& path : listRegularFilesSorted(folder)) loadFile(path);
}

void HexDefinitionLibrary::loadFile(const std::string& path) {
    loadingFile = path;
    loadingEntry.clear();
    loadBlocks(path, HexFileLoader::loadFileContents(path));
}

void HexDefinitionLibrary::loadBlocks(const std::string& /*path*/, const HexFileLoader::FileContents& contents) {
    for (const auto& [name, entries] : contents) loadBlock(name, entries);
}

void HexDefinitionLibrary::loadBlock(const std::string& name, const HexFileLoader::Entries& entries) {
    loadingEntry = name;
    try {
        if (hasDefinition(name)) {
            reportDuplicate(name);
            return;
        }
        addDefinition(name, entries);
    } catch (const std::exception& error) {
        reportFailure(name, &error);
    } catch (...) {
        reportFailure(name, nullptr);
    }
}

void HexDefinitionLibrary::reportDuplicate(const std::string& name) {
    std::cout << formatMessage(duplicateFormat, name) << std::flush;
}

void HexDefinitionLibrary::reportFailure(const std::string& name, const std::exception* error) {
    std::string_view text = error != nullptr ? error->what() : "";
    bool textInMessage = failureFormat.find("%s") != failureFormat.rfind("%s");
    if (!textInMessage && error != nullptr) std::cout << text << '\n';
    std::cout << formatMessage(failureFormat, name, text) << std::flush;
}

std::string HexDefinitionLibrary::pathBesideProgram(std::string_view programPath, std::string_view relativePath) {
    std::filesystem::path folder = std::filesystem::path(programPath).parent_path();
    if (folder.empty()) return std::string(relativePath);
    return (folder / relativePath).string();
}

std::vector<std::string> HexDefinitionLibrary::listRegularFilesSorted(const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::error_code error;  // a broken link is simply not a regular file
        if (entry.is_regular_file(error)) paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string HexDefinitionLibrary::formatMessage(std::string_view format, std::string_view first,
                                                std::string_view second) {
    std::string out;
    int replaced = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && replaced < 2) {
            out += replaced == 0 ? first : second;
            ++replaced;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

std::string HexDefinitionLibrary::describeLoadingError(std::string_view className, const std::exception& error,
                                                       const HexDefinitionLibrary* library) {
    std::string line = "Error. " + std::string(className);
    if (const auto* folderError = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        // The file system's own text repeats its prefix and brackets the path.
        return line + " could not read " + folderError->path1().string() + ": " + folderError->code().message() +
               ".";
    }
    if (library != nullptr && !library->loadingFile.empty()) {
        if (!library->loadingEntry.empty()) line += " stopped at entry " + library->loadingEntry + " of";
        else line += " stopped in";
        line += " " + library->loadingFile;
    } else {
        line += " stopped";
    }
    return line + ": " + error.what();
}
