/*
 * Carries definitions from a folder to the derived library: initialize finds the folder,
 * loadFolder walks its sorted files, loadFile parses one, and loadBlock checks each name and
 * registers the block. Along the way loadingFile and loadingEntry record the position, which the
 * report functions and describeLoadingError put into their lines. They must therefore be set
 * before the step that may fail. Errors inside a block go to reportFailure, while errors in
 * listing or reading leave through the caller.
 */
#include "HexDefinitionLibrary.h"

#include "DefinitionFileReader.h"
#include "HexDefinitionMessages.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <utility>

HexDefinitionLibrary::HexDefinitionLibrary(std::string relativeFolder, std::string libraryName)
    : relativeFolder(std::move(relativeFolder)), libraryName(std::move(libraryName)) {}

void HexDefinitionLibrary::initialize(int argc, char** argv) {
    if (initialized) return;
    initialized = true;
    // A string_view must not be built from a null pointer; the empty path instead makes the folder
    // relative to the working folder.
    std::string_view programPath = (argc > 0 && argv != nullptr && argv[0] != nullptr) ? argv[0] : "";
    loadFolder(pathBesideProgram(programPath, relativeFolder));
}

void HexDefinitionLibrary::loadFolder(const std::string& folder) {
    for (const std::string& path : listRegularFilesSorted(folder)) loadFile(path);
}

void HexDefinitionLibrary::loadFile(const std::string& path) {
    loadingFile = path;
    // Cleared before reading, so an error in opening this file is not blamed on the last entry of
    // the previous one.
    loadingEntry.clear();
    std::vector<std::string> repeatedNames;
    // The reader fills repeatedNames before loadBlocks starts, so repeats are reported after all
    // blocks of the file and not at their place in it.
    loadBlocks(path, loadDefinitionFileContents(path, repeatedNames));
    // A name given twice in the file keeps its first block, as a name given
    // again by a later file does.
    for (const std::string& name : repeatedNames) {
        loadingEntry = name;
        // Runs outside the try of loadBlock, so an exception from here goes to the caller of
        // loadFile and not to reportFailure.
        reportDuplicate(name);
    }
}

void HexDefinitionLibrary::loadBlocks(const std::string& /*path*/, const HexFileLoader::FileContents& contents) {
    for (const auto& [name, entries] : contents) loadBlock(name, entries);
}

void HexDefinitionLibrary::loadBlock(const std::string& name, const HexFileLoader::Entries& entries) {
    loadingEntry = name;
    try {
        if (hasDefinition(name)) {
            // An exception thrown here is caught below, so reportFailure decides whether it stops
            // loading.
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
    // An empty loadingFile is what makes reportSkipped print "<program>". The old position is put
    // back afterwards, so a file being read meanwhile keeps its place for later messages.
    std::string file = std::exchange(loadingFile, std::string());
    std::string entry = loadingEntry;
    loadBlock(name, entries);
    loadingFile = std::move(file);
    loadingEntry = std::move(entry);
}

void HexDefinitionLibrary::reportDuplicate(const std::string& name) {
    const HexDefinitionMessages::Messages messages = HexDefinitionMessages::of(libraryName);
    const std::string message = formatMessage(messages.duplicate, name);
    if (messages.duplicateStops) throw std::runtime_error(message);
    reportSkipped(name, message);
}

void HexDefinitionLibrary::reportFailure(const std::string& name, const std::exception* error) {
    const std::string message = formatMessage(HexDefinitionMessages::of(libraryName).failure, name);
    reportSkipped(name, HexDefinitionMessages::withReason(message, error != nullptr ? error->what() : ""));
}

void HexDefinitionLibrary::reportSkipped(const std::string& name, std::string_view reason) const {
    reportSkippedEntry(libraryName, loadingFile.empty() ? "<program>" : loadingFile, name, reason);
}

std::string HexDefinitionLibrary::describeSkippedEntry(std::string_view library, std::string_view file,
                                                       std::string_view entry, std::string_view reason) {
    return HexDefinitionMessages::oneLine(reason) + " [" + std::string(library) + ", entry " + std::string(entry) +
           " of " + std::string(file) + "]\n";
}

void HexDefinitionLibrary::reportSkippedEntry(std::string_view library, std::string_view file, std::string_view entry,
                                              std::string_view reason) {
    std::cout << describeSkippedEntry(library, file, entry, reason) << std::flush;
}

std::string HexDefinitionLibrary::pathBesideProgram(std::string_view programPath, std::string_view relativePath) {
    std::filesystem::path folder = std::filesystem::path(programPath).parent_path();
    // Without this, joining would give the same relative path; with "bin/game" and "../data/tiles"
    // the result is "bin/../data/tiles", its ".." left in place.
    if (folder.empty()) return std::string(relativePath);
    return (folder / relativePath).string();
}

std::vector<std::string> HexDefinitionLibrary::listRegularFilesSorted(const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // The type of what the entry leads to, read without opening it (a
        // FIFO would block); a broken link is no regular file either.
        std::error_code error;
        // The error_code overload reports failure as false instead of throwing, so a broken link
        // ends in the message below, which names the path.
        if (!entry.is_regular_file(error)) {
            throw std::runtime_error("Error. Could not open file " + entry.path().string() + ": not a regular file.");
        }
        paths.push_back(entry.path().string());
    }
    // Directory iteration has no defined order, and the first definition of a name wins, so
    // sorting keeps the winner the same on every machine. The order is by bytes: "10.txt" comes
    // before "2.txt".
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string HexDefinitionLibrary::formatMessage(std::string_view format, std::string_view first,
                                                std::string_view second) {
    std::string out;
    int replaced = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // Only the format is scanned, never the inserted text: "%s in %s" with "a%s" and "b" gives
        // "a%s in b". A third "%s" is copied unchanged.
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
    // Tested first, because this type carries the path and the system's reason separately, and the
    // line is built from those.
    if (const auto* folderError = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        // The file system's own text repeats its prefix and brackets the path.
        return "Error. " + std::string(className) + " could not read " + folderError->path1().string() + ": " +
               folderError->code().message() + ".";
    }
    const std::string text = HexDefinitionMessages::reasonOf(error.what());
    std::string file;
    std::string entry;
    if (library != nullptr) {
        file = library->loadingFile;
        entry = library->loadingEntry;
    }
    // Searching backwards from position 0 can match only at the start, so an "Error. " further
    // inside the text does not count.
    if (text.rfind("Error. ", 0) == 0 || text.rfind("Error: ", 0) == 0) {
        // The error's own line first; where loading stood after it.
        std::string line = text + " [" + std::string(className);
        // Without an entry the file is added only if the text does not already name it, which
        // avoids giving the path twice.
        if (!entry.empty()) line += ", entry " + entry + " of " + file;
        else if (!file.empty() && text.find(file) == std::string::npos) line += ", " + file;
        return line + "]";
    }
    std::string line = "Error. " + std::string(className);
    // With entry "oak" of "trees.txt" the line reads "Error. <className> stopped at entry oak of
    // trees.txt: " and then the reason; with no file it is just "stopped: ".
    if (!file.empty()) {
        if (!entry.empty()) line += " stopped at entry " + entry + " of";
        else line += " stopped in";
        line += " " + file;
    } else {
        line += " stopped";
    }
    return line + ": " + text;
}
