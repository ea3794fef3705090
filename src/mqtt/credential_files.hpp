// The files the publisher's options name (password, CA certificate, client certificate and
// key), checked before any port or window opens. Each check returns false with the reason
// in problem, a phrase that follows "Cannot ... FILE: ".
#pragma once

#include <string>

// A password line is short; a longer first line is no password file.
inline constexpr std::size_t longestPasswordLine = 4096;

// Only a regular file: a device (/dev/zero) would be read for ever, a FIFO would block the
// start until someone writes to it.
bool checkRegularFile(const std::string& path, std::string& problem);

// The first line of a regular file, without its line end; a first line longer than
// longestPasswordLine is refused.
bool readFirstLine(const std::string& path, std::string& line, std::string& problem);

// A regular, readable file holding a PEM certificate (a CA's, or the client's own).
bool checkCertificateFile(const std::string& path, std::string& problem);

// The client's private key: a regular, readable file holding an unencrypted PEM private key
// (an encrypted one would make OpenSSL ask for its passphrase on the console), and, as ssh
// asks, open to its owner alone. On Windows the mode is not checked: its files have no such
// bits. The mode's problem ends with the chmod that fixes it.
bool checkPrivateKeyFile(const std::string& path, std::string& problem);
