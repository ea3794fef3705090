#include <windows.h>

#include "outlets/csv/append_only_file.hpp"

namespace {

// The system's text for an error code, without its closing period and line end.
std::string reasonOf(DWORD error) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 && text ? std::string(text, length) : "system error " + std::to_string(error);
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.' ||
                               reason.back() == ' '))
        reason.pop_back();
    return reason;
}

constexpr const char* deviceReason = "it is a device, not a file";

// A device name in any of its forms ("COM3", "\\.\COM3", "NUL", "CON:", "C:\x\nul" on older
// systems): the system's full path of each is in the device namespace. Told without opening
// it, because opening a serial port alone already changes its lines.
bool namesADevice(const std::string& path) {
    char full[MAX_PATH + 1] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length > MAX_PATH) return false;  // the open that follows says why
    return std::string(full, length).rfind("\\\\.\\", 0) == 0;
}

HANDLE toHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Reads up to count bytes from offset.
bool readAt(HANDLE file, std::uint64_t offset, std::size_t count, std::string& bytes) {
    bytes.assign(count, '\0');
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(file, &bytes[0], static_cast<DWORD>(count), &got, &where) && GetLastError() != ERROR_HANDLE_EOF)
        return false;
    bytes.resize(got);
    return true;
}

// Windows locks are mandatory for the bytes they cover, so the lock covers one byte far beyond
// any end the file will reach: readers of the rows are never kept out, a second recorder's
// lock of the same byte is. A share without locks is recorded to without one.
bool lockAgainstOtherRecorders(HANDLE file, std::string& problem) {
    OVERLAPPED where{};
    where.Offset = 0xFFFFFFFEu;
    where.OffsetHigh = 0x7FFFFFFFu;
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) return true;
    if (GetLastError() != ERROR_LOCK_VIOLATION) return true;
    problem = lockedByAnotherRecorder;
    return false;
}

// The volume and file index that tell one file from another.
bool identityOf(HANDLE file, BY_HANDLE_FILE_INFORMATION& identity) {
    return GetFileInformationByHandle(file, &identity) != 0;
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// A file removed while it is open stays until its last handle closes, marked for deletion.
bool markedForDeletion(HANDLE file) {
    FILE_STANDARD_INFO info{};
    return GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) && info.DeletePending;
}

bool describe(HANDLE file, std::size_t headBytes, AppendOnlyFileStart& start) {
    start = AppendOnlyFileStart{};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return false;
    if (size.QuadPart == 0) return true;
    std::string last;
    const auto lastOffset = static_cast<std::uint64_t>(size.QuadPart - 1);
    if (!readAt(file, 0, headBytes, start.head) || !readAt(file, lastOffset, 1, last)) return false;
    start.empty = false;
    start.endsInLineFeed = last == "\n";
    return true;
}

}  // namespace

AppendOnlyFile::~AppendOnlyFile() { close(); }

bool AppendOnlyFile::open(const std::string& path, std::size_t headBytes, AppendOnlyFileStart& start,
                          std::string& problem) {
    close();
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        problem = "it is a folder";
        return false;
    }
    if (namesADevice(path)) {
        problem = deviceReason;
        return false;
    }
    // Append access without write access: every write lands at the end of the file.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        problem = reasonOf(GetLastError());
        return false;
    }
    // Only a file on a disk takes rows: a device, a pipe or a console that the path reached
    // some other way is let go again.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        problem = deviceReason;
        CloseHandle(file);
        return false;
    }
    if (!lockAgainstOtherRecorders(file, problem)) {
        CloseHandle(file);
        return false;
    }
    if (!describe(file, headBytes, start)) {
        problem = reasonOf(GetLastError());
        CloseHandle(file);
        return false;
    }
    handle = reinterpret_cast<std::intptr_t>(file);
    return true;
}

bool AppendOnlyFile::stillAtPath(const std::string& path) const {
    const HANDLE open = toHandle(handle);
    if (GetFileType(open) != FILE_TYPE_DISK) return true;
    if (markedForDeletion(open)) return false;
    // No access asked: this only looks at the file, whatever its sharing allows.
    const HANDLE named = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    }
    BY_HANDLE_FILE_INFORMATION ours{}, theirs{};
    const bool same = !identityOf(open, ours) || !identityOf(named, theirs) || sameFile(ours, theirs);
    CloseHandle(named);
    return same;
}

bool AppendOnlyFile::append(const std::string& bytes, std::string& problem) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD wrote = 0;
        if (!WriteFile(toHandle(handle), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &wrote,
                       nullptr)) {
            // Append access cannot shorten the file again: the failure is reported as it is.
            problem = reasonOf(GetLastError());
            return false;
        }
        if (wrote == 0) {
            problem = "the system took no bytes";
            return false;
        }
        done += wrote;
    }
    return true;
}

void AppendOnlyFile::close() {
    if (!isOpen()) return;
    CloseHandle(toHandle(handle));
    handle = closedHandle;
}
