#include "TickHandler.h"

TickHandler* TickHandler::getInstance() {
    struct Instance : TickHandler {};
    static Instance instance;
    return &instance;
}
