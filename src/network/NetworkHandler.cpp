#include "network/NetworkHandler.h"

NetworkHandler::NetworkHandler() = default;

NetworkHandler::~NetworkHandler() = default;
