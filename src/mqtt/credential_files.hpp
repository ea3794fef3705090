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

// The CA file's certificates as OpenSSL reads them when it connects: every PEM certificate in
// it must parse. Called after checkCertificateFile.
bool checkCaCertificates(const std::string& path, std::string& problem);

// Which of the client's two files a failed key pair check names.
enum class KeyPairFault { none, certificate, key };

// The client's certificate and key as the TLS handshake would load them: the first
// certificate must parse, the key must parse, and the key must be the certificate's own.
// Called after checkCertificateFile and checkPrivateKeyFile. Without it, a wrong pair is
// only found at each connect, and retried for ever.
KeyPairFault checkKeyPair(const std::string& certPath, const std::string& keyPath, std::string& problem);
