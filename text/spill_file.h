#pragma once
// An unnamed temporary file that only grows: bytes appended, read back at
// their offsets. It lies in the temporary folder (TMPDIR, else /tmp;
// Windows: TEMP, TMP, else the current folder) and is removed as soon as
// it is open (Windows: when it is closed), so it goes when its owner or
// the process ends. Made on the first Append. A file that cannot be
// created, written or read throws Failure (Io: `what`, then what failed
// and the system's reason); memory that runs out, std::bad_alloc.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace r326 {

class SpillFile {
public:
    // `what` begins the message of a failure ("cannot index 'a.gpkg'").
    explicit SpillFile(std::string what) : what_(std::move(what)) {}
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Appends `bytes` bytes (creating the file first); returns the offset
    // they start at.
    std::uint64_t Append(const void* data, std::size_t bytes);
    // Reads `bytes` bytes at `offset`, which Append wrote.
    void Read(std::uint64_t offset, void* data, std::size_t bytes) const;
    // The bytes appended.
    std::uint64_t Size() const { return size_; }

private:
    void Create();
    [[noreturn]] void Fail(const char* doing) const;

    std::string what_;
    std::string folder_;  // without its last separator, for the messages
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace r326
