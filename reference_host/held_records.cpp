/*
 * Keeps records in order of arrival and plays them back from the first, through a temporary file
 * or, when none opens, a vector. The first Append makes that choice and it holds until Clear, so
 * the records are never split between the two. Callers append everything, call Rewind, then call
 * Next no more than Size() times, as Next does not test for the end itself.
 */
#include "reference_host/held_records.h"

#include <cstdint>

#include "text/error_kind.h"
#include "text/temporary_file.h"

namespace r326 {

namespace {

// What a held record is on the file: the record's bytes, the survey's
// coordinates, the code's length, the code.
using CodeLength = std::uint32_t;

void Check(bool ok)
{
    if (!ok)
        throw Failure{ErrorKind::Io, "the temporary file that holds the records for the "
                                     "adjustment cannot be written or read"};
}

}  // namespace

HeldRecords::~HeldRecords() { Clear(); }

void HeldRecords::Append(const ImpPolData& record, const std::string& code,
                         const PointCoordinates& surveyed, std::uint64_t line)
{
    // sizeof covers the string object but not the characters a long code keeps on the heap.
    static_assert(sizeof(InMemory) <= kHeldBytesPerRecord);
    if (!triedFile_) {
        // Set before the attempt, so a failed open is not tried again while earlier records are
        // already in memory.
        triedFile_ = true;
        file_ = OpenUnnamedTemporary();
    }
    ++size_;
    if (file_ == nullptr) {
        memory_.push_back(InMemory{record, code, surveyed, line});
        return;
    }
    const auto length = static_cast<CodeLength>(code.size());
    // Next must read the same fields in the same order: record, coordinates, line, length, code.
    // An empty code skips its fwrite, which would return 0 for a size of 0 and look like a
    // failure.
    Check(std::fwrite(&record, sizeof record, 1, file_) == 1 &&
          std::fwrite(&surveyed, sizeof surveyed, 1, file_) == 1 &&
          std::fwrite(&line, sizeof line, 1, file_) == 1 &&
          std::fwrite(&length, sizeof length, 1, file_) == 1 &&
          (length == 0 || std::fwrite(code.data(), length, 1, file_) == 1));
}

void HeldRecords::Rewind()
{
    next_ = 0;
    // A C stream needs a flush or a seek between writing and reading.
    if (file_ != nullptr) Check(std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0);
}

void HeldRecords::Next(ImpPolData& record, std::string& code, PointCoordinates& surveyed,
                       std::uint64_t& line)
{
    if (file_ == nullptr) {
        record = memory_[next_].record;
        code = memory_[next_].code;
        surveyed = memory_[next_].surveyed;
        line = memory_[next_].line;
        ++next_;
        return;
    }
    CodeLength length = 0;
    Check(std::fread(&record, sizeof record, 1, file_) == 1 &&
          std::fread(&surveyed, sizeof surveyed, 1, file_) == 1 &&
          std::fread(&line, sizeof line, 1, file_) == 1 &&
          std::fread(&length, sizeof length, 1, file_) == 1);
    code.resize(length);
    Check(length == 0 || std::fread(&code[0], length, 1, file_) == 1);
    ++next_;
}

void HeldRecords::Clear()
{
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    // Lets the next Append try for a file again.
    triedFile_ = false;
    memory_.clear();
    memory_.shrink_to_fit();
    size_ = 0;
    next_ = 0;
}

}  // namespace r326
