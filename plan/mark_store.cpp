#include "plan/mark_store.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "text/error_kind.h"

namespace r326 {

namespace {

Failure TemporaryFileFailure(const char* doing)
{
    const int error = errno;
    return Failure{ErrorKind::Io, std::string("cannot ") + doing +
                                      " the plan's temporary file of points" +
                                      (error != 0 ? std::string(": ") + std::strerror(error) : "")};
}

}  // namespace

MarkStore::~MarkStore()
{
    if (file_ != nullptr) std::fclose(file_);
}

void MarkStore::Add(const PlanMark& mark)
{
    if (buffer_.size() >= kMarksInMemory && !noFile_) Spill();
    buffer_.push_back(mark);
    ++count_;
}

void MarkStore::Spill()
{
    if (file_ == nullptr) {
        file_ = std::tmpfile();
        if (file_ == nullptr) {
            noFile_ = true;
            return;
        }
    }
    errno = 0;
    if (std::fwrite(buffer_.data(), sizeof(PlanMark), buffer_.size(), file_) != buffer_.size())
        throw TemporaryFileFailure("write");
    spilled_ += buffer_.size();
    buffer_.clear();
}

void MarkStore::Visit(const std::function<void(const PlanMark&)>& visit) const
{
    if (file_ != nullptr && spilled_ > 0) {
        errno = 0;
        if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)
            throw TemporaryFileFailure("read");
        std::vector<PlanMark> chunk(kMarksReadAtOnce);
        std::size_t left = spilled_;
        while (left > 0) {
            const std::size_t want = std::min(left, chunk.size());
            if (std::fread(chunk.data(), sizeof(PlanMark), want, file_) != want)
                throw TemporaryFileFailure("read");
            for (std::size_t i = 0; i < want; ++i) visit(chunk[i]);
            left -= want;
        }
        // Later writes go on at the end.
        if (std::fseek(file_, 0, SEEK_END) != 0) throw TemporaryFileFailure("read");
    }
    for (const PlanMark& mark : buffer_) visit(mark);
}

}  // namespace r326
