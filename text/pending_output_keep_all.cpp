// Every output put in place as one step (KeepAll): the targets' earlier
// files kept beside them, the temporaries renamed in, and everything put
// back when one of them fails.

#include "text/pending_output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <io.h>
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <unistd.h>
#endif

#include "text/pending_output_temporaries.h"

namespace r326 {

namespace {

// Renames `from` over `to`, replacing it; false with errno set.
bool RenameOver(const std::string& from, const std::string& to)
{
#if defined(_WIN32)
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    errno = EACCES;
    return false;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

// Inserted before the extension of a temporary's name, the name of a
// target's earlier file while the outputs are put in place.
constexpr const char* kBackupTag = "-old";

// Keeps the file `path` as `name` too: a hard link, or renamed there (then
// `aside`) where the file system refuses links. False with errno set
// (EEXIST: `name` is taken).
bool KeepAside(const std::string& path, const std::string& name, bool& aside)
{
#if defined(_WIN32)
    aside = true;
    if (MoveFileExA(path.c_str(), name.c_str(), 0) != 0) return true;
    errno = GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
    return false;
#else
    // No flags: a symlink is linked itself, never what it points to.
    if (linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), 0) == 0) {
        aside = false;
        return true;
    }
    if (errno == EEXIST) return false;
    struct stat info;
    if (lstat(name.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    aside = true;
    return std::rename(path.c_str(), name.c_str()) == 0;
#endif
}

}  // namespace

// What KeepAll knows of one output while it puts them in place.
struct PendingOutput::Commit {
    PendingOutput* output;
    std::string backup;    // the earlier file kept, or empty: there was none
    bool aside = false;    // the earlier file was renamed to `backup`, not linked
    bool renamed = false;  // the temporary is the target now
};

// Keeps the target's earlier file under a new name beside it: a hard link
// (of a symlink itself, never of what it points to), or the file renamed
// aside where links are refused. Leaves `backup` empty when there is no
// earlier file. False with errno set.
bool PendingOutput::SetBackup(std::string& backup, bool& aside) const
{
    backup.clear();
    aside = false;
    bool isDirectory = false;
    if (route_ != OutputRoute::Replaced || !EntryExists(path_, isDirectory)) return true;
    // Before the extension, never before the dot that starts the name.
    const std::size_t start = NameStart(writePath_);
    const std::size_t dot = writePath_.rfind('.');
    const std::size_t split = dot != std::string::npos && dot > start ? dot : writePath_.size();
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        const std::string name = writePath_.substr(0, split) + kBackupTag +
                                 (attempt == 0 ? "" : "-" + std::to_string(attempt)) +
                                 writePath_.substr(split);
        if (KeepAside(path_, name, aside)) {
            backup = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void PendingOutput::PutBack(std::vector<Commit>& commits)
{
    // Every target as it was: the earlier file back, a new one gone.
    for (Commit& commit : commits) {
        const std::string& target = commit.output->path_;
        if (!commit.backup.empty() && (commit.renamed || commit.aside))
            RenameOver(commit.backup, target);
        else if (!commit.backup.empty())
            unlink(commit.backup.c_str());
        else if (commit.renamed)
            unlink(target.c_str());
    }
}

void KeepAll(const std::vector<PendingOutput*>& outputs)
{
    HeldSignals held;
    std::vector<PendingOutput::Commit> commits;
    for (PendingOutput* output : outputs)
        if (output != nullptr && !output->kept_) commits.push_back({output, {}, false, false});
    const auto discardAll = [&commits] {
        for (PendingOutput::Commit& commit : commits) commit.output->Discard();
    };
    try {
        for (PendingOutput::Commit& commit : commits) commit.output->CloseForKeep();
        for (PendingOutput::Commit& commit : commits) commit.output->CopySpooled();
    } catch (const Failure&) {
        discardAll();
        throw;
    }

    const PendingOutput* failed = nullptr;
    const char* what = "cannot replace ";
    int error = 0;
    for (PendingOutput::Commit& commit : commits) {
        if (commit.output->SetBackup(commit.backup, commit.aside)) continue;
        failed = commit.output;
        what = "cannot keep the earlier file of ";
        error = errno;
        break;
    }
    for (std::size_t i = 0; failed == nullptr && i < commits.size(); ++i) {
        PendingOutput& output = *commits[i].output;
        if (output.route_ != OutputRoute::Replaced) continue;
        if (!RenameOver(output.writePath_, output.path_)) {
            failed = &output;
            error = errno;
            break;
        }
        commits[i].renamed = true;
    }
    if (failed != nullptr) {
        PendingOutput::PutBack(commits);
        discardAll();
        throw Failure{ErrorKind::Io, what + failed->name_ + ": " + std::strerror(error)};
    }
    for (PendingOutput::Commit& commit : commits) {
        if (!commit.backup.empty()) unlink(commit.backup.c_str());
        commit.output->Kept();
    }
}

}  // namespace r326
