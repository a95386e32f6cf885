/*
 * Copies a file's bytes unchanged into a string, without any newline translation.
 */
#include "engine/TextFile.h"

#include <fstream>
#include <sstream>

namespace engine {

std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace engine
