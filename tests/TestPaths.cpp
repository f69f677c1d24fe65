#include "TestPaths.h"

const char* quillmarshSourceDir() {
    return QUILLMARSH_SOURCE_DIR_PATH;
}

const char* quillmarshBinary() {
    return QUILLMARSH_BINARY_PATH;
}
