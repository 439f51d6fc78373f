#pragma once

// Standard output, buffered.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>

namespace typonaut::cli {

// Buffered standard output that notices a reader that went away. Not
// stdio: entries are spelled straight into the buffer (reserve, commit),
// which a FILE cannot offer, and EPIPE must end the run quietly while any
// other error ends it with a message.
class StdoutBuffer
{
public:
    // Not zero-filled: a short word's run would spend most of its time in
    // the page faults of a cleared megabyte.
    StdoutBuffer() : buffer_(new char[Size]), flushAt_(FlushAt()) {}
    ~StdoutBuffer() { flush(); }

    void put(std::string_view text)
    {
        if (char *at = reserve(text.size()))
            commit(std::copy(text.begin(), text.end(), at));
        else
            writeAll(text);
    }
    // Room for `size` bytes at the end of the buffer, to be filled and then
    // committed; nothing when the buffer cannot hold that many.
    char *reserve(std::size_t size)
    {
        if (size > Size - used_ || used_ >= flushAt_)
            flush();
        return size <= Size ? buffer_.get() + used_ : nullptr;
    }
    void commit(char *end) { used_ = std::size_t(end - buffer_.get()); }
    void flush()
    {
        writeAll(std::string_view(buffer_.get(), used_));
        used_ = 0;
    }
    bool ok() const { return !closed_ && error_ == 0; }
    int error() const { return error_; }

private:
    void writeAll(std::string_view text);

    static constexpr std::size_t Size = 1 << 20;
    static std::size_t FlushAt();

    std::unique_ptr<char[]> buffer_;
    std::size_t flushAt_;
    std::size_t used_ = 0;
    bool closed_ = false;
    int error_ = 0;
};

} // namespace typonaut::cli
