#include "ProgramEntry.h"

#include <iostream>

namespace ProgramEntry {

int run(int /*argc*/, char** /*argv*/) {
    std::cout << "Quillmarsh 0.1.2169" << std::endl;
    return 0;
}

}  // namespace ProgramEntry
