/*
 * Decides whether an entry's name may stand in a bundle and remembers the names it took.
 * InsideFolder keeps no state and only turns a raw name into a clean relative path. Admit counts
 * the entry, cleans its name through InsideFolder, checks lengths and depth, and then looks the
 * name up in the tree of earlier ones. Count and tree carry over between calls, so one object
 * takes the entries of one bundle, in turn.
 */
#include "host/BundleEntryRules.h"

#include <cstring>
#include <vector>

namespace host {
namespace {

// Names in messages are cut short: a refused name may be thousands of bytes long.
std::string Shown(const char* name)
{
    constexpr std::size_t kShownBytes = 80;
    const std::string text = name ? name : "";
    return text.size() > kShownBytes ? text.substr(0, kShownBytes) + "..." : text;
}

}  // namespace

std::optional<std::filesystem::path> BundleEntryRules::InsideFolder(const char* name)
{
    if (!name || *name == '\0' || *name == '/' || std::strchr(name, '\\')) {
        return std::nullopt;
    }
    std::filesystem::path path;
    for (const auto& part : std::filesystem::path(name)) {
        if (part == "..") {
            return std::nullopt;
        }
        // Dropping these parts gives every spelling one form: "./a//b/" becomes "a/b", so Admit
        // recognises it as a repeat of "a/b".
        if (part != "." && !part.empty()) {
            path /= part;
        }
    }
    if (path.empty()) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::filesystem::path> BundleEntryRules::Admit(const char* name, bool isFolder, std::string& error)
{
    const std::string entry = "the bundle's entry \"" + Shown(name) + "\"";
    // Refused entries count too, because the counter moves before any other check.
    if (++m_entries > kMaxEntries) {
        error = "the bundle has more than " + std::to_string(kMaxEntries) + " entries";
        return std::nullopt;
    }
    const auto path = InsideFolder(name);
    if (!path) {
        error = entry + " would land outside the content's folder";
        return std::nullopt;
    }
    if (path->native().size() > kMaxPathBytes) {
        error = entry + " has a path longer than " + std::to_string(kMaxPathBytes) + " bytes";
        return std::nullopt;
    }
    std::size_t depth = 0;
    for (const auto& part : *path) {
        if (part.native().size() > kMaxNameBytes) {
            error = entry + " has a name longer than " + std::to_string(kMaxNameBytes) + " bytes";
            return std::nullopt;
        }
        if (++depth > kMaxDepth) {
            error = entry + " lies more than " + std::to_string(kMaxDepth) + " folders deep";
            return std::nullopt;
        }
    }

    // Walk the tree; every part but the last is a folder. Nothing is recorded until the whole
    // name has passed, so a refused entry leaves the tree as it was.
    std::uint32_t parent = 0;
    std::size_t part = 0;
    std::vector<std::pair<std::uint32_t, std::string>> added;
    std::vector<Node> addedNodes;
    for (const auto& component : *path) {
        const bool last = ++part == depth;
        const bool wantFile = last && !isFolder;
        auto key = std::make_pair(parent, component.native());
        const auto it = m_nodes.find(key);
        if (it == m_nodes.end()) {
            // Nodes are never removed, so ids stay unique. In an empty tree "a/b" gives a the id 1
            // and b the id 2; a later "a/c" finds a and gives c the id 2 + 0 + 1 = 3.
            const auto id = static_cast<std::uint32_t>(m_nodes.size() + added.size() + 1);
            added.push_back(std::move(key));
            addedNodes.push_back({id, wantFile});
            parent = id;
            continue;
        }
        // Only a folder met again as a folder passes, so a folder's own entry may come before or
        // after its files, or repeat.
        if (it->second.isFile || wantFile) {
            error = it->second.isFile && wantFile ? entry + " is in the bundle twice"
                                                  : entry + " names both a file and a folder";
            return std::nullopt;
        }
        parent = it->second.id;
    }
    for (std::size_t i = 0; i < added.size(); ++i) {
        m_nodes.emplace(std::move(added[i]), addedNodes[i]);
    }
    return path;
}

}  // namespace host
