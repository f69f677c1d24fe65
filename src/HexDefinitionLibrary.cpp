#include "HexDefinitionLibrary.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <utility>

HexDefinitionLibrary::HexDefinitionLibrary(std::string relativeFolder, std::string libraryName)
    : relativeFolder(std::move(relativeFolder)), libraryName(std::move(libraryName)) {}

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

void HexDefinitionLibrary::loadBlockOutsideFiles(const std::string& name, const HexFileLoader::Entries& entries) {
    std::string file = std::exchange(loadingFile, std::string());
    std::string entry = loadingEntry;
    loadBlock(name, entries);
    loadingFile = std::move(file);
    loadingEntry = std::move(entry);
}

void HexDefinitionLibrary::reportDuplicate(const std::string& name) {
    reportSkipped(name, "the name is defined already; the first definition stays");
}

void HexDefinitionLibrary::reportFailure(const std::string& name, const std::exception* error) {
    reportSkipped(name, error != nullptr ? error->what() : "");
}

void HexDefinitionLibrary::reportSkipped(const std::string& name, std::string_view reason) const {
    reportSkippedEntry(libraryName, loadingFile.empty() ? "<program>" : loadingFile, name, reason);
}

std::string HexDefinitionLibrary::reasonOf(std::string_view errorText) {
    std::string text(errorText);
    for (std::string_view prefix : {"Error. ", "Error: "}) {
        if (text.rfind(prefix, 0) == 0) {
            text.erase(0, prefix.size());
            break;
        }
    }
    // Texts that come in several lines are joined into one: "first; second".
    std::string joined;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string part = text.substr(start, end - start);
        while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
        if (!part.empty()) joined += (joined.empty() ? "" : "; ") + part;
        start = end + 1;
    }
    text = std::move(joined);
    // The standard number readers name only themselves.
    for (std::string_view reader : {"stoi", "stol", "stoll", "stoul", "stoull", "stof", "stod"}) {
        if (text == reader) return "a value is not a number in range (" + text + ")";
    }
    return text.empty() ? "unknown error" : text;
}

std::string HexDefinitionLibrary::describeSkippedEntry(std::string_view library, std::string_view file,
                                                       std::string_view entry, std::string_view reason) {
    return "Error. " + std::string(library) + " skipped entry " + std::string(entry) + " of " + std::string(file) +
           ": " + reasonOf(reason) + ".\n";
}

void HexDefinitionLibrary::reportSkippedEntry(std::string_view library, std::string_view file, std::string_view entry,
                                              std::string_view reason) {
    std::cout << describeSkippedEntry(library, file, entry, reason) << std::flush;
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
