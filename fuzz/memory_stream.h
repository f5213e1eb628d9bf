#pragma once
// A read-only stream buffer over bytes in memory that hands them out a few
// at a time, so that line reads cross buffer boundaries as they do on a file.

#include <algorithm>
#include <cstddef>
#include <streambuf>

namespace r326 {

class ChunkedMemoryBuf final : public std::streambuf {
public:
    ChunkedMemoryBuf(const char* data, std::size_t size, std::size_t chunk)
        : next_(data), end_(data + size), chunk_(chunk == 0 ? 1 : chunk)
    {
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (next_ == end_) return traits_type::eof();
        const std::size_t take = std::min<std::size_t>(chunk_, static_cast<std::size_t>(end_ - next_));
        // The bytes are only read; the cast serves the streambuf interface.
        char* begin = const_cast<char*>(next_);
        setg(begin, begin, begin + take);
        next_ += take;
        return traits_type::to_int_type(*gptr());
    }

private:
    const char* next_;
    const char* end_;
    std::size_t chunk_;
};

}  // namespace r326
