#pragma once
// Where the reference host's grid hands each record: straight to the output
// pipeline, or to a thread of its own that runs it.

#include <cstdint>
#include <string>

#include "host/imp_pol_data.h"

namespace r326 {

class RecordSink {
public:
    virtual ~RecordSink() = default;
    // The next record the plug-in handed over, the code in effect for its
    // point (record bytes) and the download line of its point block (0 not
    // known). A Failure of an output passes through.
    virtual void Add(const ImpPolData& record, std::string code, std::uint64_t line) = 0;
    // Ends the last station, then every output. Call once, after the last
    // record.
    virtual void Finish() = 0;
};

}  // namespace r326
