#include "TextFile.h"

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
    std::size_t got, line = 1, lineStart = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        const std::size_t old = content.size();
        content.append(buffer, got);
        for (std::size_t i = old; i < content.size(); ++i) {
            if (content[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        }
        if (content.size() - lineStart > LongestFileLine)
            throw std::runtime_error(path + ": line " + std::to_string(line) + ": longer than " +
                                     std::to_string(LongestFileLine) + " bytes");
    }
    if (std::ferror(file.get()))
        throw std::runtime_error(path + ": " + std::strerror(errno));
    // As some editors begin UTF-8.
    if (content.starts_with("\xEF\xBB\xBF"))
        content.erase(0, 3);
    return content;
}

} // namespace typonaut
