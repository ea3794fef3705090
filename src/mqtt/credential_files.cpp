#include "mqtt/credential_files.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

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

// OpenSSL asks for a passphrase on the console when given no callback; there is none to give.
int noPassphrase(char*, int, int, void*) { return -1; }

// OpenSSL's first reason since the queue was cleared (the deepest cause), and the queue
// emptied, so that nothing of the start's checks is taken later for a handshake's reason.
std::string openSslReason() {
    const unsigned long first = ERR_get_error();
    ERR_clear_error();
    const char* reason = first ? ERR_reason_error_string(first) : nullptr;
    return reason ? std::string(" (OpenSSL: ") + reason + ")" : std::string();
}

// OpenSSL reads PEM text from memory here: a FILE* handed across C runtimes breaks on Windows.
struct MemoryBio {
    explicit MemoryBio(const std::string& text) : bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size()))) {}
    ~MemoryBio() { BIO_free(bio); }
    MemoryBio(const MemoryBio&) = delete;
    MemoryBio& operator=(const MemoryBio&) = delete;
    BIO* bio;
};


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

bool checkCaCertificates(const std::string& path, std::string& problem) {
    std::string text;
    if (!readSmallFile(path, text, problem)) return false;
    ERR_clear_error();
    MemoryBio memory(text);
    STACK_OF(X509_INFO)* entries =
        memory.bio ? PEM_X509_INFO_read_bio(memory.bio, nullptr, noPassphrase, nullptr) : nullptr;
    if (!entries) {
        problem = "a PEM certificate in it is damaged" + openSslReason();
        return false;
    }
    int certificates = 0;
    for (int i = 0; i < sk_X509_INFO_num(entries); ++i)
        if (sk_X509_INFO_value(entries, i)->x509) ++certificates;
    sk_X509_INFO_pop_free(entries, X509_INFO_free);
    ERR_clear_error();
    if (certificates > 0) return true;
    problem = "it holds no PEM certificate";
    return false;
}

KeyPairFault checkKeyPair(const std::string& certPath, const std::string& keyPath, std::string& problem) {
    std::string certText, keyText;
    if (!readSmallFile(certPath, certText, problem)) return KeyPairFault::certificate;
    if (!readSmallFile(keyPath, keyText, problem)) return KeyPairFault::key;
    ERR_clear_error();
    X509* certificate = nullptr;
    {
        MemoryBio memory(certText);
        if (memory.bio) certificate = PEM_read_bio_X509_AUX(memory.bio, nullptr, noPassphrase, nullptr);
    }
    if (!certificate) {
        problem = "its PEM certificate is damaged" + openSslReason();
        return KeyPairFault::certificate;
    }
    EVP_PKEY* key = nullptr;
    {
        MemoryBio memory(keyText);
        if (memory.bio) key = PEM_read_bio_PrivateKey(memory.bio, nullptr, noPassphrase, nullptr);
    }
    KeyPairFault fault = KeyPairFault::none;
    if (!key) {
        problem = "its PEM private key is damaged" + openSslReason();
        fault = KeyPairFault::key;
    } else if (X509_check_private_key(certificate, key) != 1) {
        problem = "it does not match the certificate " + consoleEcho(certPath) + " (it is another certificate's key)";
        fault = KeyPairFault::key;
    }
    EVP_PKEY_free(key);
    X509_free(certificate);
    ERR_clear_error();
    return fault;
}
