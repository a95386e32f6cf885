#pragma once
// One stored document may be named by a relative or an absolute path; the registries that track
// documents key them by the same absolute, normalised form.

#include <filesystem>

inline std::filesystem::path DocumentKey(const std::filesystem::path& file)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return (ec ? file : absolute).lexically_normal();
}
