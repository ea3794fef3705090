#include "mqtt/credential_files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "mqtt/platform_credentials.hpp"
#include "text/console_text.hpp"

namespace {

// A PEM file is small; past this the rest is not read.
constexpr std::size_t longestPemFile = 1u << 20;

bool readSmallFile(const std::string& path, std::string& text, std::string& problem) {
    if (!checkRegularFile(path, problem)) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        problem = std::strerror(errno);
        return false;
    }
    text.clear();
    char block[4096];
    std::size_t count;
    while (text.size() < longestPemFile && (count = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, count);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) problem = std::strerror(error);
    return !failed;
}


}  // namespace

bool checkRegularFile(const std::string& path, std::string& problem) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(std::filesystem::path(path), error);
    if (error) {
        problem = error.default_error_condition().message();
        return false;
    }
    if (status.type() == std::filesystem::file_type::regular) return true;
    problem = status.type() == std::filesystem::file_type::directory ? "it is a folder" : "it is not a regular file";
    return false;
}

bool readFirstLine(const std::string& path, std::string& line, std::string& problem) {
    if (!checkRegularFile(path, problem)) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        problem = std::strerror(errno);
        return false;
    }
    line.clear();
    int c = EOF;
    while (line.size() <= longestPasswordLine && (c = std::fgetc(file)) != EOF && c != '\n') line += static_cast<char>(c);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        problem = std::strerror(error);
        line.clear();
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > longestPasswordLine) {
        problem = "its first line is longer than " + std::to_string(longestPasswordLine) + " bytes";
        line.clear();
        return false;
    }
    return true;
}

bool checkCertificateFile(const std::string& path, std::string& problem) {
    std::string text;
    if (!readSmallFile(path, text, problem)) return false;
    if (text.find("-----BEGIN CERTIFICATE-----") != std::string::npos) return true;
    problem = "it holds no PEM certificate";
    return false;
}

bool checkPrivateKeyFile(const std::string& path, std::string& problem) {
    if (!checkRegularFile(path, problem)) return false;
    if (!checkOwnerOnly(path, problem)) return false;
    std::string text;
    if (!readSmallFile(path, text, problem)) return false;
    // PKCS#8 ("ENCRYPTED PRIVATE KEY") or the older form with a Proc-Type header.
    if (text.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string::npos ||
        text.find("Proc-Type: 4,ENCRYPTED") != std::string::npos) {
        problem = "it is encrypted with a passphrase, which the logger cannot ask for";
        return false;
    }
    // "-----BEGIN PRIVATE KEY-----", "-----BEGIN EC PRIVATE KEY-----"..., perhaps after
    // "-----BEGIN EC PARAMETERS-----".
    for (std::size_t begin = text.find("-----BEGIN "); begin != std::string::npos; begin = text.find("-----BEGIN ", begin + 1)) {
        const std::size_t end = text.find("-----", begin + 11);
        if (end == std::string::npos) break;
        if (text.compare(end - 11, 11, "PRIVATE KEY") == 0) return true;
    }
    problem = "it holds no PEM private key";
    return false;
}
