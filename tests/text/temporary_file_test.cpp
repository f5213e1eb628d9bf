// Unnamed temporary files lie in the temporary folder that TMPDIR names,
// are gone from it as soon as they are open, and read back what was
// written; a folder that does not exist gives none, with the reason.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/temporary_folder.h"
#include "text/temporary_file.h"

#if !defined(_WIN32)
#  include <dirent.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace r326 {

namespace {

#if !defined(_WIN32)
// The entries of `folder` other than "." and "..".
int EntriesIn(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return -1;
    int entries = 0;
    while (const dirent* entry = ::readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") ++entries;
    ::closedir(dir);
    return entries;
}

// The path the descriptor's file had, as the system tells it.
std::string PathOf(int fd)
{
    char path[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

TEST(UnnamedTemporary, LiesInTmpdirAndIsGoneFromIt)
{
    char made[] = R326_SCRATCH_DIR "/tmpdir-XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    const std::string folder = made;
    {
        TemporaryFolderSet set(folder);
        std::FILE* file = OpenUnnamedTemporary();
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(PathOf(::fileno(file)).rfind(folder + "/r326-tmp-", 0), 0u);
        EXPECT_EQ(EntriesIn(folder), 0);
        ASSERT_EQ(std::fputs("held", file), 1);
        std::rewind(file);
        char back[8] = {};
        EXPECT_EQ(std::fread(back, 1, sizeof back, file), 4u);
        EXPECT_EQ(std::string(back), "held");
        std::fclose(file);
    }
    ::rmdir(folder.c_str());
}

TEST(UnnamedTemporary, NoneInAFolderThatDoesNotExist)
{
    TemporaryFolderSet set(kMissingTemporaryFolder);
    errno = 0;
    EXPECT_EQ(OpenUnnamedTemporary(), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(CreateUnnamedTemporary(), -1);
}
#endif

}  // namespace

}  // namespace r326
