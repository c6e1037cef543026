// A fresh folder under the system's temporary folder for files a test
// writes, removed with everything in it at the end of the test.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#ifdef _WIN32
#include <share.h>
#endif

namespace tvxtest {

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> serial{0};
        std::error_code error;
        const auto base = std::filesystem::temp_directory_path(error);
        for (int attempt = 0; attempt < 1000; ++attempt) {
            path_ = base / ("tvx_test_" + std::to_string(ProcessTag()) + "_" + std::to_string(serial++));
            if (std::filesystem::create_directory(path_, error)) break;
        }
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Folder() const { return path_.string(); }
    std::string PathOf(const std::string& name) const { return (path_ / name).string(); }
    // Writes the bytes into a file of the folder and answers its path.
    template <typename Bytes>
    std::string Write(const std::string& name, const Bytes& bytes) const {
        const std::string path = PathOf(name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

private:
    static unsigned long ProcessTag() {
        static const unsigned long tag = static_cast<unsigned long>(
            reinterpret_cast<std::uintptr_t>(&serialTag) ^ static_cast<std::uintptr_t>(std::time(nullptr)));
        return tag;
    }
    static inline int serialTag = 0;
    std::filesystem::path path_;
};

// Whether this process still holds the file open. On Windows: whether the
// file refuses to be opened for writing (the library shares it for reading
// only; what is not a file is held by nobody). Elsewhere: whether a
// descriptor or a mapping of this process names it.
inline bool FileHeldOpen(const std::string& path) {
#ifdef _WIN32
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (!file) return true;
    std::fclose(file);
    return false;
#else
    std::error_code error;
    const auto target = std::filesystem::canonical(path, error);
    if (error) return false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path(), linkError) == target) return true;
    }
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.size() >= target.string().size() &&
            line.compare(line.size() - target.string().size(), std::string::npos, target.string()) == 0)
            return true;
    return false;
#endif
}

// Holds a file open with no sharing, as another program may (Windows only;
// elsewhere nothing is locked and Locked() is false).
class FileLock {
public:
    explicit FileLock(const std::string& path) {
#ifdef _WIN32
        file_ = _fsopen(path.c_str(), "r+b", _SH_DENYRW);
#else
        (void)path;
#endif
    }
    ~FileLock() {
        if (file_) std::fclose(file_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Locked() const { return file_ != nullptr; }

private:
    std::FILE* file_ = nullptr;
};

}  // namespace tvxtest
