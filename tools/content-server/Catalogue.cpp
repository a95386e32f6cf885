#include "Catalogue.h"

#include "engine/RegularFile.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace contentserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kPublished[] = {"apk/", "img/apkicons/", "vlx/notice/"};
constexpr std::size_t kMaxCatalogueBytes = 16 * 1024 * 1024;

std::string Text(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<Catalogue> Catalogue::Load(const std::filesystem::path& folder, std::string& error)
{
    const std::filesystem::path file = folder / "catalogue.json";
    // A FIFO or a device in its place is refused at once instead of blocking the start.
    const engine::RegularFile::Result read = engine::RegularFile::Read(file, kMaxCatalogueBytes);
    if (!read.Ok()) {
        error = "cannot read " + file.string() + ": " + read.reason;
        return std::nullopt;
    }
    const Json json = Json::parse(read.bytes, nullptr, false);
    if (!json.is_object()) {
        error = file.string() + " is not a JSON object";
        return std::nullopt;
    }

    Catalogue catalogue;
    catalogue.m_folder = std::filesystem::absolute(folder);
    const Json contents = json.value("contents", Json::array());
    const Json devices = json.value("devices", Json::object());
    for (const Json& item : contents) {
        Content content;
        content.name = Text(item, "name");
        content.fullname = Text(item, "fullname");
        content.ver = Text(item, "ver");
        content.file = Text(item, "file");
        content.install = item.value("install", true);
        if (content.name.empty() || content.fullname.empty() || content.ver.empty() || content.file.empty()) {
            error = file.string() + ": every content needs \"name\", \"fullname\", \"ver\" and \"file\"";
            return std::nullopt;
        }
        if (!catalogue.PublishedFile("/" + content.file)) {
            error = file.string() + ": the installer " + content.file + " of " + content.name + " is missing";
            return std::nullopt;
        }
        catalogue.m_contents.push_back(std::move(content));
    }
    for (const auto& [serial, list] : devices.items()) {
        std::vector<Selection> selection;
        for (const Json& item : list) {
            Selection s;
            s.name = item.is_string() ? item.get<std::string>() : Text(item, "name");
            s.install = item.is_object() ? item.value("install", true) : true;
            if (!catalogue.Find(s.name)) {
                error = file.string() + ": device " + serial + " lists the unknown content " + s.name;
                return std::nullopt;
            }
            selection.push_back(std::move(s));
        }
        catalogue.m_devices.emplace_back(serial, std::move(selection));
    }
    const Json launcher = json.value("launcher", Json::object());
    catalogue.m_launcherVer = Text(launcher, "ver");
    catalogue.m_launcherFile = Text(launcher, "file");
    if (catalogue.m_launcherVer.empty() || !catalogue.PublishedFile("/" + catalogue.m_launcherFile)) {
        error = file.string() + ": \"launcher\" needs a \"ver\" and a published \"file\"";
        return std::nullopt;
    }
    return catalogue;
}

const Catalogue::Content* Catalogue::Find(const std::string& game) const
{
    for (const Content& content : m_contents) {
        if (content.fullname == game || content.name == game) {
            return &content;
        }
    }
    return nullptr;
}

std::string Catalogue::GetPackagesAnswer() const
{
    Json names = Json::object();
    for (const Content& content : m_contents) {
        names[content.name] = content.fullname;
    }
    return Json{{"appName", names}}.dump();
}

std::string Catalogue::BaseCheckAnswer(const std::string& serialNumber, const std::string& baseAddress) const
{
    const std::vector<Selection>* selection = nullptr;
    for (const auto& [serial, list] : m_devices) {
        if (serial == serialNumber || (serial == "default" && !selection)) {
            selection = &list;
        }
    }
    Json packages = Json::array();
    auto add = [&](const Content& content, bool install) {
        packages.push_back(Json{{"name", content.name}, {"fullname", content.fullname}, {"ver", content.ver},
                                {"uri", baseAddress + "/" + content.file}, {"install", install}});
    };
    if (selection) {
        for (const Selection& s : *selection) {
            add(*Find(s.name), s.install);
        }
    } else {
        for (const Content& content : m_contents) {
            add(content, content.install);
        }
    }
    return Json{{"package", packages}}.dump();
}

std::optional<std::string> Catalogue::InstallItemAnswer(const std::string& game, const std::string& baseAddress) const
{
    const Content* content = Find(game);
    if (!content) {
        return std::nullopt;
    }
    return Json{{"uri", baseAddress + "/" + content->file}, {"fullname", content->fullname}}.dump();
}

std::string Catalogue::LauncherCheckAnswer(const std::string& baseAddress) const
{
    return Json{{"ver", m_launcherVer}, {"icon", baseAddress}, {"uri", baseAddress + "/" + m_launcherFile}}.dump();
}

std::optional<std::filesystem::path> Catalogue::PublishedFile(const std::string& requestPath) const
{
    if (requestPath.empty() || requestPath.front() != '/') {
        return std::nullopt;
    }
    const std::string relative = requestPath.substr(1);
    bool published = false;
    for (const char* prefix : kPublished) {
        published = published || relative.rfind(prefix, 0) == 0;
    }
    if (!published) {
        return std::nullopt;
    }
    // The request path comes from the network: no part of it may climb out or reach hidden files.
    for (const auto& part : std::filesystem::path(relative)) {
        const std::string text = part.string();
        if (text.empty() || text.front() == '.' || text.find('\\') != std::string::npos) {
            return std::nullopt;
        }
    }
    const std::filesystem::path file = m_folder / relative;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return std::nullopt;
    }
    return file;
}

}  // namespace contentserver
