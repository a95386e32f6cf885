#pragma once
// The command post icons of contents an update run replaces: each is deleted once an install has
// ended, so the new version's icon is fetched again instead of the old one shown.

#include <deque>
#include <string>

class IconService;

class OutdatedIcons {
public:
    explicit OutdatedIcons(IconService& icons);

    void Clear() { m_icons.clear(); }
    void Add(std::string icon) { m_icons.push_back(std::move(icon)); }
    // The oldest one deleted, with a network title's two pictures.
    void RemoveNext();

private:
    IconService& m_service;
    std::deque<std::string> m_icons;
};
