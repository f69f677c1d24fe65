#include "events/EventSubscription.h"

#include "Diagnostics.h"
#include "HexIdMaker.h"

#include <exception>

EventSubscription::EventSubscription(UnsubscribeFunction unsubscribeFunction)
    : id(HexIdMaker::getInstance()->getUniqueId(ID_CLASS)), unsubscribeFunction(std::move(unsubscribeFunction)) {}

EventSubscription::~EventSubscription() {
    if (!unsubscribeFunction) return;
    // A destructor must not throw; an unsubscribe function that fails leaves
    // the registration in place and says so.
    try {
        unsubscribeFunction(id);
    } catch (const std::exception& e) {
        DiagnosticLine("EventSubscription", "~EventSubscription", __LINE__)
            << "Error. Unsubscription failed. id: " << id << ' ' << e.what();
    }
}
