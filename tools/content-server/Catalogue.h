#pragma once
// The development content server's catalogue: a folder holding catalogue.json (the contents,
// their versions and installers, which device gets which, the launcher's version) and the files
// the server publishes below apk/, img/apkicons/ and vlx/notice/. The answers of the server's
// requests are built from it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace contentserver {

class Catalogue {
public:
    struct Content {
        std::string name;      // short name, also the end of the application id ("game001")
        std::string fullname;  // display name ("SNIPER RANGE")
        std::string ver;
        std::string file;      // installer, relative to the catalogue ("apk/game001_1.0.2.apk")
        bool install = true;   // belongs on a device by default
    };
    // One device's selection: a content and whether it is wanted there.
    struct Selection {
        std::string name;
        bool install = true;
    };

    // Everything the answers are built from, as catalogue.json holds it and the server's state
    // keeps it. Device lists keep their order; "default" is the list of unlisted devices.
    struct Lists {
        std::vector<Content> contents;
        std::vector<std::pair<std::string, std::vector<Selection>>> devices;
        std::string launcherVer;
        std::string launcherFile;
    };

    static std::optional<Catalogue> Load(const std::filesystem::path& folder, std::string& error);
    // The text of the folder's catalogue.json; nullopt with error set when it cannot be read.
    static std::optional<std::string> ReadSource(const std::filesystem::path& folder, std::string& error);
    // The lists of catalogue.json's text; nullopt with error set when it is not a catalogue.
    static std::optional<Lists> Parse(const std::string& text, std::string& error);
    // Parses one device's list as catalogue.json writes it: names, or {"name", "install"} objects.
    static std::optional<std::vector<Selection>> ParseSelection(const std::string& text, std::string& error);
    // A catalogue on the folder's published files; refuses lists that name missing installers or
    // unknown contents.
    static std::optional<Catalogue> Make(const std::filesystem::path& folder, Lists lists, std::string& error);

    const std::filesystem::path& Folder() const { return m_folder; }
    const std::vector<Content>& Contents() const { return m_lists.contents; }
    const Lists& GetLists() const { return m_lists; }
    // This catalogue with one device's list replaced (or added); nullopt when it names an
    // unknown content.
    std::optional<Catalogue> WithSelection(const std::string& serialNumber, std::vector<Selection> selection,
                                           std::string& error) const;

    // {"appName": {name: fullname, ...}}
    std::string GetPackagesAnswer() const;
    // {"package": [{"name", "fullname", "ver", "uri", "install"}, ...]} for one device: its own
    // selection when the catalogue has one for the serial number, else the "default" one.
    std::string BaseCheckAnswer(const std::string& serialNumber, const std::string& baseAddress) const;
    // {"uri", "fullname"} of a content given by display or short name; nullopt when unknown.
    std::optional<std::string> InstallItemAnswer(const std::string& game, const std::string& baseAddress) const;
    // {"ver", "icon", "uri"} of the launcher.
    std::string LauncherCheckAnswer(const std::string& baseAddress) const;

    // The file behind a request path, when it lies in one of the published folders.
    std::optional<std::filesystem::path> PublishedFile(const std::string& requestPath) const;

private:
    const Content* Find(const std::string& game) const;

    std::filesystem::path m_folder;
    Lists m_lists;
};

}  // namespace contentserver
