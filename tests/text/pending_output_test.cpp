// Outputs whole or absent: a temporary beside the target, renamed over it
// by Keep; removed, with its companions, when the output ends unkept.

#include "text/pending_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#if defined(_WIN32)
#  include <direct.h>
#else
#  include <dirent.h>
#  include <unistd.h>
#endif

#include <algorithm>
#include <vector>

#include "text/output_file.h"

namespace r326 {
namespace {

// A scratch folder of the test's own, emptied first.
std::string Scratch(const std::string& name)
{
    const std::string folder = std::string(R326_SCRATCH_DIR) + "/pending-" + name;
    std::remove((folder + "/out.csv").c_str());
    std::remove((folder + "/link.csv").c_str());
#if defined(_WIN32)
    mkdir(folder.c_str());
#else
    mkdir(folder.c_str(), 0777);
#endif
    return folder;
}

#if !defined(_WIN32)
// The names in `folder`, sorted, one a line ("." and ".." aside).
std::string Listing(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names) listing += name + "\n";
    return listing;
}
#endif

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string Read(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(PendingOutput, TheTargetChangesOnlyOnKeep)
{
    const std::string folder = Scratch("keep");
    const std::string target = folder + "/out.csv";
    Write(target, "earlier\n");
    {
        OutputFile out(target, true);
        out.Append("new\n");
        out.Close();
        EXPECT_EQ(Read(target), "earlier\n") << "before Keep";
        out.Keep();
    }
    EXPECT_EQ(Read(target), "new\n");
}

TEST(PendingOutput, AnOutputEndedUnkeptLeavesTheEarlierFileAndNoTemporary)
{
    const std::string folder = Scratch("unkept");
    const std::string target = folder + "/out.csv";
    Write(target, "earlier\n");
    std::string temporary;
    std::string journal;
    {
        PendingOutput output(target, true);
        temporary = output.WritePath();
        ASSERT_NE(temporary, target);
        // Beside the target, with its extension.
        EXPECT_EQ(temporary.rfind(folder + "/.out.csv-", 0), 0u) << temporary;
        EXPECT_EQ(temporary.substr(temporary.size() - 4), ".csv");
        output.AddCompanion("-journal");
        journal = temporary + "-journal";
        Write(journal, "journal");
        EXPECT_TRUE(Exists(temporary));
    }
    EXPECT_FALSE(Exists(temporary));
    EXPECT_FALSE(Exists(journal));
    EXPECT_EQ(Read(target), "earlier\n");
}

TEST(PendingOutput, AnExistingFileIsRefusedWithoutReplace)
{
    const std::string folder = Scratch("refused");
    const std::string target = folder + "/out.csv";
    Write(target, "earlier\n");
    try {
        PendingOutput output(target, false);
        FAIL() << "an existing file was not refused";
    } catch (const OutputExists& exists) {
        EXPECT_EQ(exists.kind, ErrorKind::CannotCreate);
        EXPECT_EQ(exists.message, "'" + target + "' exists");
    }
    EXPECT_EQ(Read(target), "earlier\n");
}

TEST(PendingOutput, TheStandardOutputAndDevicesAreWrittenDirectly)
{
    const PendingOutput standardOutput("-", false);
    EXPECT_EQ(standardOutput.Route(), OutputRoute::StandardOutput);
    EXPECT_EQ(standardOutput.Descriptor(), 1);
    EXPECT_EQ(standardOutput.Name(), "the standard output");
#if defined(_WIN32)
    const char* const device = "NUL";
#else
    const char* const device = "/dev/null";
#endif
    // No `replace` needed, and nothing renamed or removed.
    PendingOutput null(device, false);
    EXPECT_EQ(null.Route(), OutputRoute::Direct);
    EXPECT_EQ(null.WritePath(), device);
    null.Keep();
}

#if !defined(_WIN32)
// A name near the longest a folder takes still gets its temporary (under
// a hashed name), kept over an earlier file. (Windows' paths are shorter.)
TEST(PendingOutput, ALongNameGetsATemporary)
{
    const std::string folder = Scratch("long-name");
    for (const std::size_t length : {200, 242, 250, 255}) {
        const std::string target = folder + "/" + std::string(length - 4, 'x') + ".csv";
        Write(target, "earlier\n");
        OutputFile out(target, true);
        out.Append("new\n");
        out.Close();
        out.Keep();
        EXPECT_EQ(Read(target), "new\n") << length;
        std::remove(target.c_str());
    }
}

// A companion's name taken by another file: refused, and that file kept.
TEST(PendingOutput, ACompanionNeverTakesAnExistingFile)
{
    const std::string folder = Scratch("companion");
    std::string journal;
    {
        PendingOutput output(folder + "/out.gpkg", true);
        journal = output.WritePath() + "-journal";
        Write(journal, "someone else's\n");
        EXPECT_THROW(output.AddCompanion("-journal"), Failure);
    }  // ends unkept: its temporary goes, the file in the way stays
    EXPECT_EQ(Read(journal), "someone else's\n");
    std::remove(journal.c_str());
}

TEST(PendingOutput, ReplaceTakesTheSymlinkNotItsTarget)
{
    const std::string folder = Scratch("symlink");
    Write(folder + "/out.csv", "the link's target\n");
    ASSERT_EQ(symlink("out.csv", (folder + "/link.csv").c_str()), 0);
    {
        OutputFile out(folder + "/link.csv", true);
        out.Append("new\n");
        out.Close();
        out.Keep();
    }
    struct stat info;
    ASSERT_EQ(lstat((folder + "/link.csv").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(Read(folder + "/link.csv"), "new\n");
    EXPECT_EQ(Read(folder + "/out.csv"), "the link's target\n");
}

// A folder moved away before the end: the output there cannot be put in
// place, and the one renamed before it gets its earlier file back.
TEST(PendingOutput, KeepAllPutsBackWhatItRenamedWhenALaterRenameFails)
{
    const std::string folder = Scratch("keep-all");
    const std::string moved = Scratch("keep-all-moved");
    // Emptied of an earlier run's files (a temporary left where the folder
    // went) and removed: the folder moves there.
    for (std::string left = Listing(moved); !left.empty(); left = Listing(moved))
        if (std::remove((moved + "/" + left.substr(0, left.find('\n'))).c_str()) != 0) break;
    rmdir(moved.c_str());
    const std::string inner = folder + "/inner";
    mkdir(inner.c_str(), 0777);
    Write(folder + "/out.csv", "earlier\n");
    std::remove((inner + "/new.csv").c_str());
    {
        OutputFile first(folder + "/out.csv", true);
        OutputFile second(inner + "/new.csv", true);
        first.Append("new\n");
        second.Append("new\n");
        first.Close();
        second.Close();
        ASSERT_EQ(std::rename(inner.c_str(), moved.c_str()), 0);
        try {
            KeepAll({&first.Pending(), &second.Pending()});
            ADD_FAILURE() << "the second rename did not fail";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.kind, ErrorKind::Io);
            EXPECT_EQ(failure.message.rfind("cannot replace '" + inner + "/new.csv': ", 0), 0u)
                << failure.message;
        }
    }
    EXPECT_EQ(Read(folder + "/out.csv"), "earlier\n");
    // Nothing left beside the output: no temporary, no kept earlier file.
    EXPECT_EQ(Listing(folder), "out.csv\n");
}

// A path under /dev/ is what it is: /dev/shm holds regular files, which
// are replaced whole like any other.
TEST(PendingOutput, OnlyCharacterDevicesFifosAndSocketsAreWrittenDirectly)
{
    EXPECT_TRUE(IsDirectOutput("/dev/null"));
    EXPECT_TRUE(IsNullDevice("/dev/null"));
    EXPECT_FALSE(IsDirectOutput("/dev"));
    EXPECT_FALSE(IsDirectOutput("/dev/no-such-device"));
    const std::string fifo = Scratch("fifo") + "/fifo";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(IsDirectOutput(fifo));
    EXPECT_FALSE(IsNullDevice(fifo));
    const std::string file = Scratch("regular") + "/out.csv";
    Write(file, "earlier\n");
    EXPECT_FALSE(IsDirectOutput(file));
    EXPECT_EQ(PendingOutput(file, true).Route(), OutputRoute::Replaced);
}

TEST(PendingOutput, ADanglingSymlinkExists)
{
    const std::string folder = Scratch("dangling");
    ASSERT_EQ(symlink("nowhere.csv", (folder + "/link.csv").c_str()), 0);
    EXPECT_THROW(PendingOutput(folder + "/link.csv", false), Failure);
    EXPECT_FALSE(Exists(folder + "/nowhere.csv"));
}
#endif

}  // namespace
}  // namespace r326
