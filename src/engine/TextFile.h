#pragma once
// A whole small file as text, for the files a program keeps beside its own (a public key, a
// content's manifest): empty when the file is missing or cannot be read, which the callers'
// parsers then refuse with their own message.

#include <filesystem>
#include <string>

namespace engine {

std::string ReadText(const std::filesystem::path& file);

}  // namespace engine
