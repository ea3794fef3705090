// The words of the publisher's console lines: why a connect failed or a connection ended, from
// libmosquitto's codes, errno and its error log lines.
#pragma once

#include <cstddef>
#include <string>

// "12 readings", "1 reading".
std::string readingsCount(std::size_t count);

// The text without its final full stops and spaces.
std::string withoutFinalStop(std::string text);

// The detail of an error line the library logged:
// "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed" gives
// "certificate verify failed", "Error: host name verification failed." gives
// "host name verification failed".
std::string libraryDetail(const std::string& line);

// Why a connect failed or a connection ended. code: libmosquitto's (MOSQ_ERR_...);
// systemError: errno then; refusal: the broker's connect answer when it said no
// ("Connection Refused: not authorised."), else empty; libraryError: the library's first error
// line's detail, else empty; host: as the URL names it, for "not found".
std::string linkFailureReason(int code, int systemError, const std::string& refusal, const std::string& libraryError,
                              const std::string& host);

// Why a TLS connection ended before the broker's connect answer, when the broker ended it:
// its TLS alert (from libraryError: "tlsv13 alert certificate required", "tlsv1 alert
// unknown ca"), or a close or reset without one; empty otherwise.
std::string tlsConnectEndReason(int code, int systemError, const std::string& libraryError);
