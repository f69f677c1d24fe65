// The quillmarsh executable: everything lives in the library; this only hands
// over the command line.
#include "ProgramEntry.h"

int main(int argc, char** argv) {
    return ProgramEntry::run(argc, argv);
}
