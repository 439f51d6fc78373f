#pragma once

// A folder of one run's own under /tmp, removed with what it holds when
// the run ends: two runs at once do not share files.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

class PrivateFolder
{
public:
    explicit PrivateFolder(const std::string &name)
    {
        std::string pattern = "/tmp/" + name + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        path_ = pattern;
    }
    PrivateFolder(PrivateFolder &&other) noexcept : path_(std::exchange(other.path_, {})) {}
    PrivateFolder &operator=(PrivateFolder &&) = delete;
    ~PrivateFolder()
    {
        if (!path_.empty())
            std::filesystem::remove_all(path_);
    }

    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};
