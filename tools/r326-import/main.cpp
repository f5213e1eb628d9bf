// r326-import: the reference host's command line. Parses the options and
// hands them to the run.

#include "reference_host/run.h"
#include "reference_host/run_report.h"
#include "reference_host/standard_streams.h"
#include "tools/r326-import/command_line.h"

#if defined(__GLIBC__)
#  include <malloc.h>
#endif

namespace {

// The run's threads allocate from one heap. With an arena of its own each
// thread keeps memory the others cannot use, and a run near its memory
// limit then fails inside a library that cannot recover (GDAL ends the
// process) instead of at the host's own allocation, which ends the run
// with its message. One arena measured no slower (0.96 of the time).
void ShareOneHeap()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    ShareOneHeap();
    r326::Options options;
    try {
        switch (r326::ParseCommandLine(argc, argv, options)) {
        case r326::Command::Help: return r326::PrintText(r326::UsageText());
        case r326::Command::Version: return r326::PrintText(r326::VersionText());
        case r326::Command::Formats: return r326::PrintText(r326::FormatsText());
        case r326::Command::Import: break;
        }
    } catch (const r326::Failure& failure) {
        r326::StderrMessages messages(false);
        return r326::ReportFailure(failure, messages);
    }
    return r326::RunImport(options);
}
