#include "TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace typonaut {

std::string ReadTextFile(const std::string &path)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        throw std::runtime_error(path + ": " + std::strerror(errno));
    std::string content;
    char buffer[1 << 16];
    std::size_t got, lineStart = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        // The line read on into this piece, up to its first line break (a
        // CR before it not counted) or the piece's end; the lines after
        // that break are shorter than the piece. A line too long is
        // refused before it is held, as a file of no line breaks
        // (/dev/zero) may be read where memory is short.
        const auto *first = static_cast<const char *>(std::memchr(buffer, '\n', got));
        std::size_t length = content.size() - lineStart + std::size_t((first ? first : buffer + got) - buffer);
        if (first && length > 0 && (first > buffer ? first[-1] : content.back()) == '\r')
            --length;
        if (length > LongestFileLine) {
            const auto line = std::count(content.begin(), content.begin() + std::ptrdiff_t(lineStart), '\n') + 1;
            throw std::runtime_error(path + ": line " + std::to_string(line) + ": longer than " +
                                     std::to_string(LongestFileLine) + " bytes");
        }
        content.append(buffer, got);
        if (first) {
            const auto *last = static_cast<const char *>(memrchr(buffer, '\n', got));
            lineStart = content.size() - got + std::size_t(last - buffer) + 1;
        }
    }
    if (std::ferror(file.get()))
        throw std::runtime_error(path + ": " + std::strerror(errno));
    // As some editors begin UTF-8.
    if (content.starts_with("\xEF\xBB\xBF"))
        content.erase(0, 3);
    return content;
}

} // namespace typonaut
