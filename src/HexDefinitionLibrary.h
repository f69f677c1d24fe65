// The loading pattern every definition library follows (string lists, tiles,
// items, creatures, brains and the rest): one process-wide instance whose
// initialize (argc, argv) runs once per process, finds the library's folder
// relative to the program's own path ("../data/<kind>" beside the executable's
// folder), reads every regular file of that folder in ascending byte order of
// the path text with the data-file reader, and hands each block of a file, in
// block-name order, to the library as one definition. A block whose name is
// already defined is reported and skipped (the first definition stays); a
// block whose definition throws is reported and skipped, and loading goes on.
//
// A library derives from this class, implements hasDefinition and
// addDefinition, and names its folder and its two messages. Libraries whose
// files hold more than one kind of block override loadBlocks; libraries that
// report or stop differently override reportDuplicate or reportFailure.
//
// Loading runs on the thread that starts the world manager; afterwards the
// libraries are only read.
#pragma once

#include "HexFileLoader.h"

#include <exception>
#include <string>
#include <string_view>
#include <vector>

class HexDefinitionLibrary {
public:
    virtual ~HexDefinitionLibrary() = default;
    HexDefinitionLibrary(const HexDefinitionLibrary&) = delete;
    HexDefinitionLibrary& operator=(const HexDefinitionLibrary&) = delete;

    // Loads the library's folder beside the program (argv[0]); only the first
    // call does anything, also when it failed. A folder that cannot be listed
    // and a file that cannot be opened raise their errors to the caller;
    // definitions loaded before stay.
    void initialize(int argc, char** argv);
    // Loads every regular file of the folder (symbolic links followed,
    // sub-folders skipped, any name or extension), in sorted path order. Tests
    // point it at the source tree's data folder or at a temporary folder.
    void loadFolder(const std::string& folder);
    // Loads the definitions of one file.
    void loadFile(const std::string& path);

    // The folder of programPath (its last component dropped) joined with the
    // relative path; the relative path itself when the program path has no
    // folder part (then it resolves against the working folder). For every
    // file found beside the executable: the data folder, saves, key bindings.
    static std::string pathBesideProgram(std::string_view programPath, std::string_view relativePath);
    // The regular files of a folder as path texts, sorted byte by byte.
    static std::vector<std::string> listRegularFilesSorted(const std::string& folder);
    // format with its first "%s" replaced by first and its second by second.
    static std::string formatMessage(std::string_view format, std::string_view first, std::string_view second = {});

    // Where loading stood when an error left initialize: the file being read
    // and the entry being defined; empty when the error came before either.
    const std::string& getLoadingFile() const { return loadingFile; }
    const std::string& getLoadingEntry() const { return loadingEntry; }

    // The one line that ends start-up for an error that left the initialize of
    // the library named className: "Error. ", the name, the folder, file and
    // entry where loading stood (library may be null for a registry that does
    // not keep them) and the error's own text.
    static std::string describeLoadingError(std::string_view className, const std::exception& error,
                                            const HexDefinitionLibrary* library);

protected:
    // relativeFolder: the folder relative to the program's folder, e.g.
    // "../data/string_lists". duplicateFormat and failureFormat: the printed
    // messages, "%s" standing for the block name (and, for a second "%s" in
    // failureFormat, the error's text).
    HexDefinitionLibrary(std::string relativeFolder, std::string duplicateFormat, std::string failureFormat);

    // Whether a definition of that name is already registered.
    virtual bool hasDefinition(const std::string& name) const = 0;
    // Builds the definition of one block and registers it. May throw on a
    // malformed entry, but must then leave nothing registered: build first,
    // register last.
    virtual void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) = 0;

    // Handles the blocks of one file; by default every block in map order
    // through loadBlock.
    virtual void loadBlocks(const std::string& path, const HexFileLoader::FileContents& contents);
    // The duplicate check, addDefinition and the error handling of one block.
    void loadBlock(const std::string& name, const HexFileLoader::Entries& entries);

    // Prints the duplicate message with the name.
    virtual void reportDuplicate(const std::string& name);
    // Called inside the catch block of a failed definition (error is null for
    // an exception that is no std::exception). By default prints the failure
    // message; when that has a single "%s", the error's text comes first on a
    // line of its own. Rethrow with `throw;` to stop loading instead.
    virtual void reportFailure(const std::string& name, const std::exception* error);

private:
    std::string relativeFolder;   // relative to the program's folder
    std::string duplicateFormat;  // printed for a name defined twice
    std::string failureFormat;    // printed for a block that failed
    bool initialized = false;     // initialize has run
    std::string loadingFile;      // the file being or last read
    std::string loadingEntry;     // the block of that file being or last defined
};
