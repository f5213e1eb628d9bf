#pragma once
// Inside the pending outputs: the temporaries of the process. Each is
// registered in fixed storage that the signal handler reads, so that a
// SIGINT, SIGTERM, SIGHUP or SIGPIPE removes them all before the process
// ends; and each is named after its target (".NAME-PID-N.EXT"), beside it
// or in the temporary folder. Also the path basics the outputs share.

#include <cstddef>
#include <string>

#if !defined(_WIN32)
#  include <csignal>
#endif

namespace r326 {

// Names tried for a temporary, or for the kept earlier file of a target,
// before giving up (another process may hold the first ones).
constexpr int kTemporaryAttempts = 100;

// Whether `c` separates a path's folders (also "\\" and ":" on Windows).
bool IsSeparator(char c);

// Where the file's name in `path` starts: after its last separator, 0
// without one.
std::size_t NameStart(const std::string& path);

// Whether `path` names an entry (lstat: a symlink, dangling or not, is
// one); `isDirectory` tells whether it is a folder.
bool EntryExists(const std::string& path, bool& isDirectory);

// Installs the handler for the signals that end a run from outside, once
// per process; a signal the process was started ignoring (nohup) stays
// ignored. A file size limit (ulimit -f) makes a write fail with EFBIG, an
// error like a full disk, instead of ending the process by SIGXFSZ with
// its temporaries left.
void InstallSignalHandlers();

// The signals the handler catches, held back while it lives: they are
// delivered once the outputs are all in place or all as they were.
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
#if !defined(_WIN32)
    sigset_t before_;
#endif
};

// Puts `path` in a free slot of the signal handler's storage; its index,
// or -1 when there is none or the path is too long.
int RegisterTemporary(const std::string& path);
// Forgets the temporary in `slot` (it is the target now); `slot` becomes -1.
void ForgetTemporary(int& slot);
// Removes the temporary in `slot` and forgets it; a signal meanwhile
// finds it still there, or gone. `slot` becomes -1.
void RemoveTemporary(int& slot);

// The folder of the temporary for a spooled standard output, with its
// separator: TMPDIR or /tmp/ (Windows: TEMP, TMP or the current folder).
std::string TemporaryFolder();

// Creates a new temporary named after `folder` and `base`, keeping the
// extension of `base` (a name too long for a folder gets the hash of
// `base` instead); gives its descriptor and sets `created`, or -1 with
// errno set.
int CreateTemporary(const std::string& folder, const std::string& base, std::string& created);

}  // namespace r326
