#pragma once
// A stream buffer for the fault tests: it hands out `text` one byte at a
// time and fails (the read throws) once `failAfter` bytes have been read,
// as a device that is unplugged part way.

#include <cstddef>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

namespace r326 {

class FailingBuf final : public std::streambuf {
public:
    FailingBuf(std::string text, std::size_t failAfter)
        : text_(std::move(text)), failAfter_(failAfter)
    {
    }

protected:
    int_type underflow() override
    {
        if (next_ >= failAfter_) throw std::runtime_error("device unplugged");
        if (next_ >= text_.size()) return traits_type::eof();
        setg(&text_[next_], &text_[next_], &text_[next_] + 1);
        ++next_;
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string text_;
    std::size_t failAfter_;
    std::size_t next_ = 0;
};

}  // namespace r326
