#pragma once
// A content queued for removal: its display name and application id.

#include <string>

struct RemoveItem {
    std::string name;
    std::string package;
};
