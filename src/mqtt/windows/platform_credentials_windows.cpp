/*
 * Both answers are fixed here: checkOwnerOnly passes without touching its strings,
 * systemCaStoreUsable declines.
 */
#include "mqtt/platform_credentials.hpp"

bool checkOwnerOnly(const std::string&, std::string&) { return true; }

bool systemCaStoreUsable() { return false; }
