// What the platform offers a broker's credentials, one body per platform (linux/, windows/).
#pragma once

#include <string>

// Like ssh: a private key that its group or others may open is no longer private. False with
// the reason in problem. Windows has no such modes: true.
bool checkOwnerOnly(const std::string& path, std::string& problem);

// Whether a TLS check may use the system's CA store without a CA file. OpenSSL on Windows looks
// for CA certificates in a file of its own build's folder, not in the Windows certificate
// store, so there a TLS check without a CA file would refuse every broker.
bool systemCaStoreUsable();
