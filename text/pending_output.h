#pragma once
// One output of a run, whole or absent: its bytes go to a temporary file
// beside the target, and Keep renames that over the target once the whole
// run has succeeded. Until then the target stays as it was; a failure, an
// exception unwinding past the output or a SIGINT, SIGTERM, SIGHUP or
// SIGPIPE removes the temporary (the signal handler only unlinks the
// temporaries, whose names it finds in preallocated storage, and raises the
// signal again). SIGXFSZ is ignored from the first output on: a file size
// limit is a failed write.
//
// "-" is the standard output, and so is a path that leads to the file or
// stream the standard output is (/dev/stdout, /dev/fd/1), other than
// through a regular file's own name: its bytes go to descriptor 1, which
// the shell opened as it was asked to. A character device, a FIFO or a
// socket (/dev/null, /dev/tty) is written directly: there is nothing to
// keep or remove, and it needs no `replace`. Every other path, under /dev/
// too (/dev/shm holds regular files), is a file replaced as a whole.
//
// Every output of the reference host is one of these, whichever writer
// fills it: the record buffer (OutputFile), a C stream (SideOutputFile) or
// a writer that opens its file by name (the GIS writers, through
// WritePath).

#include <string>
#include <vector>

#include "text/error_kind.h"

namespace r326 {

// What an output throws when the file exists and may not be replaced: a
// Failure of kind CannotCreate whose message names the file ("'x' exists").
struct OutputExists : Failure {};

// How an output reaches its target.
enum class OutputRoute {
    StandardOutput,  // "-", written as it is made
    Spooled,         // "-" or a device for a writer that needs a file: a temporary, copied out by Keep
    Direct,          // a device or FIFO, opened and written as it is
    Replaced,        // a temporary beside the target, renamed over it by Keep
};

// Whether `path` is written directly: it is (or leads to) a character
// device, a FIFO or a socket. False for "-", a regular file, a folder, a
// block device, a symlink to one of these, a dangling symlink or a path
// that does not exist.
bool IsDirectOutput(const std::string& path);

// Whether `path` is the null device (/dev/null, through links too; NUL on
// Windows), which any number of outputs may share.
bool IsNullDevice(const std::string& path);

// Whether `path` is the standard output: "-", or a path that is not a
// regular file's own name and leads to the same file, FIFO or device as
// descriptor 1 (/dev/stdout, /dev/fd/1), the null device aside. Windows:
// "-" only.
bool IsStandardOutputPath(const std::string& path);

// Removes every temporary of the process (and their companions) at once,
// as the signal handler does: for an end that cannot unwind, such as a
// library's fatal error. Async-signal-safe; the outputs stay unusable.
void RemoveEveryTemporary();

// Writes all `size` bytes to the descriptor `fd`, in as many writes as it
// takes (an interrupted one is repeated); false with errno set when a
// write fails.
bool WriteAll(int fd, const char* data, std::size_t size);

class PendingOutput {
public:
    // What a writer needs of "-" and of a device: its bytes as they come,
    // or a file (then a temporary in the temporary folder, copied there by
    // Keep).
    enum class StandardOutputUse { Stream, File };

    // Prepares `path`. An existing entry (tested with lstat: a symlink,
    // dangling or not, exists) is refused unless `replace`; with `replace`
    // a symlink is itself replaced, never the file it points to. The
    // temporary is created empty (permissions 0666 less the umask), named
    // ".NAME-PID-N.EXT" beside the target so that it keeps the target's
    // extension EXT (a NAME too long for that is replaced by its hash); a
    // spooled "-" or device gets one in the temporary
    // folder with `spoolExtension`. Throws OutputExists when the target exists, Failure
    // (CannotCreate) when the temporary cannot be created, std::bad_alloc
    // when that is for want of memory (ENOMEM).
    PendingOutput(const std::string& path, bool replace,
                  StandardOutputUse use = StandardOutputUse::Stream,
                  const std::string& spoolExtension = std::string());
    // Closes the descriptor, and removes the temporary and its companions
    // unless Keep succeeded.
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    OutputRoute Route() const { return route_; }
    // The open descriptor to write: the temporary's, the device's, or 1;
    // -1 after ReleaseDescriptor.
    int Descriptor() const { return fd_; }
    // Closes the descriptor (not the standard output's); false with errno
    // set when the close reports a failed write.
    bool CloseDescriptor();
    // Hands the descriptor to a caller that closes it itself (a C stream).
    int ReleaseDescriptor();
    // The path a writer that opens its file by name writes: the temporary,
    // or the device itself.
    const std::string& WritePath() const { return writePath_; }
    // Names a file that a writer leaves beside WritePath() (WritePath() and
    // `suffix`, such as a database journal), removed with the temporary.
    // Throws Failure (CannotCreate) when a file of that name exists: it is
    // not the run's to write or remove.
    void AddCompanion(const char* suffix);
    // The target as the command line named it.
    const std::string& Path() const { return path_; }
    // "'PATH'", or "the standard output".
    const std::string& Name() const { return name_; }
    // `message` with the temporary's path put back as the target's, for a
    // writer that names the file it wrote.
    std::string InTargetTerms(std::string message) const;

    // Closes the descriptor and puts the output in place: renames the
    // temporary over the target, or copies a spooled one to the standard
    // output. Throws Failure (Io) when that fails; the temporary is removed
    // then. KeepAll of this one output.
    void Keep();

private:
    friend void KeepAll(const std::vector<PendingOutput*>& outputs);
    struct Commit;

    // Creates the temporary in `folder` named after `base` and registers
    // it for the signal handler; throws as the constructor does.
    void OpenTemporary(const std::string& folder, const std::string& base);
    void Discard();
    // Keep's steps, in the order KeepAll takes them.
    void CloseForKeep();
    void CopySpooled();
    bool SetBackup(std::string& backup, bool& aside) const;
    // After a failed KeepAll: every target back to its earlier file, or
    // removed where there was none.
    static void PutBack(std::vector<Commit>& commits);
    void Kept();

    std::string path_;
    std::string name_;
    std::string writePath_;
    bool standardOutput_ = false;  // IsStandardOutputPath(path_)
    OutputRoute route_ = OutputRoute::StandardOutput;
    int fd_ = -1;
    int slot_ = -1;  // the temporary's place in the signal handler's storage
    static constexpr int kMaxCompanions = 4;
    int companions_[kMaxCompanions] = {-1, -1, -1, -1};
    bool kept_ = false;
};

// Puts every output in place as one step, as far as POSIX allows: closes
// them all, copies the spooled ones out (a stream cannot be taken back),
// keeps every file a target replaces as a hard link beside it (or, where
// links are refused, renamed aside), renames the temporaries in, and then
// removes the kept files. When a close, a copy or a rename fails, every
// target renamed so far gets its earlier file back (a target that did not
// exist is removed again), every temporary is removed and Failure (Io) is
// thrown: every file output is then as it was before the run. SIGINT,
// SIGTERM, SIGHUP and SIGPIPE wait until the step is over. What remains
// possible: a crash or a power cut between two renames leaves some targets
// new and the earlier files of the others kept beside them, under the
// temporaries' names with "-old" (".NAME-PID-N-old.EXT").
void KeepAll(const std::vector<PendingOutput*>& outputs);

}  // namespace r326
