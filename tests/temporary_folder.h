#pragma once
// Sets the temporary folder (TMPDIR) for a test's scope and puts the one
// before back (or none) when the scope ends. POSIX only.

#include <cstdlib>
#include <string>

#if !defined(_WIN32)
namespace r326 {

// A folder that does not exist: a temporary file cannot be made in it.
inline constexpr const char* kMissingTemporaryFolder = "/nonexistent-r326-folder";

class TemporaryFolderSet {
public:
    explicit TemporaryFolderSet(const std::string& folder)
    {
        const char* before = std::getenv("TMPDIR");
        had_ = before != nullptr;
        if (had_) before_ = before;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderSet()
    {
        if (had_)
            ::setenv("TMPDIR", before_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TemporaryFolderSet(const TemporaryFolderSet&) = delete;
    TemporaryFolderSet& operator=(const TemporaryFolderSet&) = delete;

private:
    bool had_ = false;
    std::string before_;
};

}  // namespace r326
#endif
