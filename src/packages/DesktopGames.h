#pragma once
// The contents of the desktop: one folder per content below the games folder. The folder's name
// is the content's key in the name map, which gives its display name; the content's own
// "manifest.json" (the one its bundle carries) names its program and version, as a Linux program
// has no version resource of its own. A folder without a manifest runs "{key}/{key}" and has no
// version.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class DesktopGames {
public:
    struct Game {
        std::string key;
        std::string name;
        std::filesystem::path program;
        std::string ver;
    };

    // The folders that the name map knows, in name order. A folder that cannot be read, or whose
    // program lies outside its own folder, is logged ("Package ERROR") and skipped. With
    // manifestNames a folder that the map does not know is named by its manifest: the map comes
    // from the server, and without it the installed contents must still be listed.
    static std::vector<Game> Scan(const std::filesystem::path& gamesDir, const nlohmann::ordered_json& names,
                                  bool manifestNames = false);
    // The key of the content whose program this is: the name of its folder below the games folder,
    // the same key as the server's short name of the content; nullopt for a path elsewhere.
    static std::optional<std::string> KeyOf(const std::filesystem::path& gamesDir, const std::filesystem::path& program);
    // Whether program lies inside the games folder (a stored path is never run from elsewhere).
    static bool Contains(const std::filesystem::path& gamesDir, const std::filesystem::path& program);
};
