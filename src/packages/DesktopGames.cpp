#include "packages/DesktopGames.h"

#include "engine/Log.h"
#include "host/ManifestFile.h"

#include <algorithm>

std::vector<DesktopGames::Game> DesktopGames::Scan(const std::filesystem::path& gamesDir,
                                                   const nlohmann::ordered_json& names, bool manifestNames)
{
    std::vector<Game> games;
    std::error_code ec;
    if (gamesDir.empty() || !std::filesystem::is_directory(gamesDir, ec)) {
        return games;
    }
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(gamesDir, ec)) {
        if (entry.is_directory(ec)) {
            folders.push_back(entry.path());
        }
    }
    std::sort(folders.begin(), folders.end());
    for (const std::filesystem::path& folder : folders) {
        Game game;
        game.key = folder.filename().string();
        const auto name = names.is_object() ? names.find(game.key) : names.end();
        const bool named = names.is_object() && name != names.end() && name->is_string();
        if (!named && !manifestNames) {
            continue;
        }
        if (named) {
            game.name = name->get<std::string>();
        }
        game.program = folder / game.key;
        const host::ManifestFile::Result read = host::ManifestFile::Read(folder / host::ContentBundle::kManifestName);
        if (read.manifest) {
            game.ver = read.manifest->ver;
            if (!read.manifest->program.empty()) {
                game.program = folder / read.manifest->program;
            }
            if (!named) {
                game.name = read.manifest->name;
            }
        } else if (!read.missing) {
            engine::Log::Error("Package ERROR");
            engine::Log::Error("{}", read.error);
            continue;
        }
        if (game.name.empty()) {
            continue;
        }
        if (!Contains(folder, game.program)) {
            engine::Log::Error("Package ERROR");
            engine::Log::Error("{}: the program {} lies outside the content's folder", game.key, game.program.string());
            continue;
        }
        games.push_back(std::move(game));
    }
    return games;
}

bool DesktopGames::Contains(const std::filesystem::path& gamesDir, const std::filesystem::path& program)
{
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::weakly_canonical(gamesDir, ec);
    if (ec || gamesDir.empty()) {
        return false;
    }
    const std::filesystem::path target = std::filesystem::weakly_canonical(program, ec);
    if (ec) {
        return false;
    }
    const auto [rootEnd, targetAt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return rootEnd == root.end() && targetAt != target.end();
}

std::optional<std::string> DesktopGames::KeyOf(const std::filesystem::path& gamesDir, const std::filesystem::path& program)
{
    if (!Contains(gamesDir, program)) {
        return std::nullopt;
    }
    std::error_code ec;
    const std::filesystem::path relative =
        std::filesystem::weakly_canonical(program, ec).lexically_relative(std::filesystem::weakly_canonical(gamesDir, ec));
    if (ec || relative.empty()) {
        return std::nullopt;
    }
    return relative.begin()->string();
}
