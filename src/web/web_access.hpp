// Who may read the web view: the checks every request of --web passes before it is answered.
// Plain functions of the request's texts, so that they are tested without a server.
#pragma once

#include <string>

// True for an address that only this machine reaches: 127.0.0.0/8, ::1, "localhost".
bool isLoopbackHost(const std::string& host);

// On a loopback address a page of another site could reach the server through a name it
// points at 127.0.0.1 (DNS rebinding): only Host headers that name this machine are answered,
// "localhost", "127.0.0.1" or "[::1]", with the server's port or without one.
bool isLocalHostHeader(const std::string& hostHeader, int port);

// The value of an Authorization header against the password of HTTP Basic (any user name).
// The comparison takes the same time wherever the texts differ.
bool basicAuthorizationMatches(const std::string& authorization, const std::string& password);

// The texts compared byte by byte in a time that depends only on their lengths.
bool constantTimeEqual(const std::string& a, const std::string& b);

// The password of --web-password-file: the file's first line, without its line end. False
// with the reason in problem ("Cannot read the web password file F: ...").
bool readWebPassword(const std::string& path, std::string& password, std::string& problem);
