/*
 * Turns a folder's catalogue.json into a checked list of contents, device selections and one
 * launcher, and builds the JSON answers from it. Load chains ReadSource, Parse and Make: Parse
 * takes the text apart, and Make checks that names are known and files are published. The answers
 * rely on those checks and do not repeat them. WithSelection derives a changed copy and leaves the
 * original as it was. PublishedFile is the one rule for which files may be handed out, used on the
 * catalogue's own entries as well as on request paths.
 */
#include "Catalogue.h"

#include "engine/RegularFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace contentserver {
namespace {

using Json = nlohmann::ordered_json;

// The closing slash is part of each prefix: without it "apk" would also let a sibling folder such
// as "apkold/" through.
constexpr const char* kPublished[] = {"apk/", "img/apkicons/", "vlx/notice/"};
constexpr std::size_t kMaxCatalogueBytes = 16 * 1024 * 1024;

// A missing key and a value that is not a string both give an empty string, so callers need a
// single emptiness test for either mistake.
std::string Text(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<std::string> Catalogue::ReadSource(const std::filesystem::path& folder, std::string& error)
{
    const std::filesystem::path file = folder / "catalogue.json";
    // A FIFO or a device in its place is refused at once instead of blocking the start.
    engine::RegularFile::Result read = engine::RegularFile::Read(file, kMaxCatalogueBytes);
    if (!read.Ok()) {
        error = "cannot read " + file.string() + ": " + read.reason;
        return std::nullopt;
    }
    // The bytes are a member of a local, which a plain return would copy; the move avoids copying
    // up to 16 MB.
    return std::move(read.bytes);
}

std::optional<Catalogue> Catalogue::Load(const std::filesystem::path& folder, std::string& error)
{
    const std::optional<std::string> source = ReadSource(folder, error);
    if (!source) {
        return std::nullopt;
    }
    std::optional<Lists> lists = Parse(*source, error);
    std::optional<Catalogue> catalogue = lists ? Make(folder, std::move(*lists), error) : std::nullopt;
    if (!catalogue) {
        // Parse and Make report only the reason, so the file is named here. A failed read has
        // returned above with the path already in its message.
        error = (folder / "catalogue.json").string() + ": " + error;
    }
    return catalogue;
}

std::optional<std::vector<Catalogue::Selection>> Catalogue::ParseSelection(const std::string& text,
                                                                          std::string& error)
{
    // With exceptions switched off, malformed text gives a discarded value that is no array, so
    // bad syntax and a wrong type end in the same error.
    const Json list = Json::parse(text, nullptr, false);
    if (!list.is_array()) {
        error = "a device's list is a JSON array of content names or {\"name\", \"install\"} objects";
        return std::nullopt;
    }
    std::vector<Selection> selection;
    for (const Json& item : list) {
        Selection s;
        s.name = item.is_string() ? item.get<std::string>() : item.is_object() ? Text(item, "name") : std::string();
        // For an entry that is not an object, end() stands for "no install key", which lets the
        // checks below treat both forms alike.
        const auto install = item.is_object() ? item.find("install") : item.end();
        if (s.name.empty() || (install != item.end() && !install->is_boolean())) {
            error = "a device's list holds an entry without a name or with a non-boolean \"install\": " + item.dump();
            return std::nullopt;
        }
        // Install defaults to true: ["a", {"name": "b", "install": false}] selects a with install
        // on and b with it off.
        s.install = install == item.end() || install->get<bool>();
        selection.push_back(std::move(s));
    }
    return selection;
}

// Absent sections are read as empty ones and missing texts as empty strings; it is Make that
// refuses what must not be empty. Only a text that is no object or a bad device list fails here.
std::optional<Catalogue::Lists> Catalogue::Parse(const std::string& text, std::string& error)
{
    const Json json = Json::parse(text, nullptr, false);
    if (!json.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    Lists lists;
    const Json contents = json.value("contents", Json::array());
    const Json devices = json.value("devices", Json::object());
    for (const Json& item : contents) {
        Content content;
        content.name = Text(item, "name");
        content.fullname = Text(item, "fullname");
        content.ver = Text(item, "ver");
        content.file = Text(item, "file");
        content.install = item.value("install", true);
        lists.contents.push_back(std::move(content));
    }
    for (const auto& [serial, list] : devices.items()) {
        // The list is written back to text so that ParseSelection applies the same rules to it as
        // to a list given on its own.
        auto selection = ParseSelection(list.dump(), error);
        if (!selection) {
            error = "device " + serial + ": " + error;
            return std::nullopt;
        }
        lists.devices.emplace_back(serial, std::move(*selection));
    }
    const Json launcher = json.value("launcher", Json::object());
    lists.launcherVer = Text(launcher, "ver");
    lists.launcherFile = Text(launcher, "file");
    return lists;
}

std::optional<Catalogue> Catalogue::Make(const std::filesystem::path& folder, Lists lists, std::string& error)
{
    Catalogue catalogue;
    // PublishedFile builds on m_folder, so it is set before the first check. Being absolute, it
    // keeps its meaning if the working directory changes later.
    catalogue.m_folder = std::filesystem::absolute(folder);
    for (const Content& content : lists.contents) {
        if (content.name.empty() || content.fullname.empty() || content.ver.empty() || content.file.empty()) {
            error = "every content needs \"name\", \"fullname\", \"ver\" and \"file\"";
            return std::nullopt;
        }
        // The slash turns the catalogue's relative name into a request path. An installer outside
        // the published folders therefore fails here too, even if it exists on the disk.
        if (!catalogue.PublishedFile("/" + content.file)) {
            error = "the installer " + content.file + " of " + content.name + " is missing";
            return std::nullopt;
        }
    }
    if (lists.launcherVer.empty() || !catalogue.PublishedFile("/" + lists.launcherFile)) {
        error = "\"launcher\" needs a \"ver\" and a published \"file\"";
        return std::nullopt;
    }
    // The contents must be in place before the device lists are checked, because Find searches
    // m_lists.contents.
    catalogue.m_lists.contents = std::move(lists.contents);
    catalogue.m_lists.launcherVer = std::move(lists.launcherVer);
    catalogue.m_lists.launcherFile = std::move(lists.launcherFile);
    for (auto& [serial, selection] : lists.devices) {
        for (const Selection& s : selection) {
            if (!catalogue.Find(s.name)) {
                error = "device " + serial + " lists the unknown content " + s.name;
                return std::nullopt;
            }
        }
    }
    catalogue.m_lists.devices = std::move(lists.devices);
    return catalogue;
}

// Every name is checked before the copy is made, so a failure changes nothing. The new list
// replaces the device's old one entirely, and an empty list is accepted: that device is then
// offered no packages, not the default ones.
std::optional<Catalogue> Catalogue::WithSelection(const std::string& serialNumber, std::vector<Selection> selection,
                                                  std::string& error) const
{
    for (const Selection& s : selection) {
        if (!Find(s.name)) {
            error = "unknown content " + s.name;
            return std::nullopt;
        }
    }
    Catalogue changed = *this;
    auto& devices = changed.m_lists.devices;
    const auto it = std::find_if(devices.begin(), devices.end(),
                                 [&](const auto& device) { return device.first == serialNumber; });
    if (it == devices.end()) {
        devices.emplace_back(serialNumber, std::move(selection));
    } else {
        it->second = std::move(selection);
    }
    return changed;
}

// The first content in catalogue order whose fullname or name matches wins. The pointer leads into
// this catalogue's own list, so it must not outlive the catalogue or a change to that list.
const Catalogue::Content* Catalogue::Find(const std::string& game) const
{
    for (const Content& content : m_lists.contents) {
        if (content.fullname == game || content.name == game) {
            return &content;
        }
    }
    return nullptr;
}

std::string Catalogue::GetPackagesAnswer() const
{
    Json names = Json::object();
    for (const Content& content : m_lists.contents) {
        names[content.name] = content.fullname;
    }
    return Json{{"appName", names}}.dump();
}

std::string Catalogue::BaseCheckAnswer(const std::string& serialNumber, const std::string& baseAddress) const
{
    const std::vector<Selection>* selection = nullptr;
    for (const auto& [serial, list] : m_lists.devices) {
        // The device's own list wins wherever "default" stands: a default met first is replaced
        // later, and one met afterwards is skipped because a selection is already set. That is why
        // the loop runs on after a default.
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
            // Find gives no null here, since Make and WithSelection both refuse a selection with
            // an unknown name. Any new way to set device lists must keep that rule.
            add(*Find(s.name), s.install);
        }
    } else {
        // With neither an own list nor a default, the device is offered the whole catalogue, each
        // content with its own install flag.
        for (const Content& content : m_lists.contents) {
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
    return Json{{"ver", m_lists.launcherVer}, {"icon", baseAddress}, {"uri", baseAddress + "/" + m_lists.launcherFile}}.dump();
}

// Looks at the disk on each call, so a file deleted after loading is no longer found. A bad path,
// a folder and a missing file all give the same empty result.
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
        // The prefix test alone would pass "/apk/../catalogue.json"; the leading dot of ".." stops
        // it here. A trailing slash yields an empty last part and is refused as well.
        if (text.empty() || text.front() == '.' || text.find('\\') != std::string::npos) {
            return std::nullopt;
        }
    }
    // Joining with an absolute path would discard m_folder, but the prefix test has already turned
    // away a second leading slash, as in "//apk/x".
    const std::filesystem::path file = m_folder / relative;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return std::nullopt;
    }
    return file;
}

}  // namespace contentserver
