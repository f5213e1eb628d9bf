/*
 * Writes the program's messages to stderr and its help or version text to stdout, and fills closed
 * standard descriptors first. PrintText opens the descriptors itself before it creates its output,
 * and reports a Failure through StderrMessages.
 */
#include "reference_host/standard_streams.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#if !defined(_WIN32)
#  include <unistd.h>
#endif

#include "reference_host/exit_status.h"
#include "reference_host/run_report.h"
#include "text/error_kind.h"
#include "text/output_file.h"
#include "text/text_encoding.h"

namespace r326 {

void StderrMessages::Say(MessageKind kind, const std::string& line)
{
    // An Error skips the quiet_ test by entering below it, and a Summary has none, so both are
    // written even with --quiet.
    switch (kind) {
    case MessageKind::Note:
        if (quiet_) return;
        [[fallthrough]];
    case MessageKind::Error:
        std::fprintf(stderr, "r326-import: %s\n", EscapedForTerminal(line).c_str());
        return;
    case MessageKind::Finding:
        if (quiet_) return;
        break;
    case MessageKind::Summary: break;
    }
    std::fprintf(stderr, "%s\n", EscapedForTerminal(line).c_str());
}

bool StderrIsATerminal()
{
#if defined(_WIN32)
    return false;
#else
    return isatty(2) == 1;
#endif
}

void SayOutOfMemory()
{
    std::fputs(kOutOfMemoryLine, stderr);
}

void OpenStandardDescriptors()
{
#if !defined(_WIN32)
    constexpr int kStandardDescriptors = 3;
    for (int fd = 0; fd < kStandardDescriptors; ++fd) {
        // EBADF alone means the descriptor is closed; after any other answer it is left as it is.
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // open gives the lowest free number, which is normally fd itself; otherwise the descriptor
        // is moved to fd and the spare one closed.
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
#endif
}

int PrintText(const std::string& text)
{
    OpenStandardDescriptors();
    try {
        OutputFile out;
        out.Append(text);
        out.Close();
        out.Keep();
        return kExitOk;
    } catch (const Failure& failure) {
        StderrMessages messages(false);
        return ReportFailure(failure, messages);
    }
}

}  // namespace r326
