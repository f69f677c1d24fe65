#include "items/HexItemLibrary.h"

HexItemLibrary* HexItemLibrary::getInstance() {
    static HexItemLibrary instance;
    return &instance;
}
