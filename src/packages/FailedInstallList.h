#pragma once
// The contents whose download or install failed in the current (or last) run, for the progress
// page's closing popup. A run and a factory reset start it empty; a page's single install does too.

#include <string>
#include <vector>

class FailedInstallList {
public:
    void Clear() { m_names.clear(); }
    void Add(std::string name) { m_names.push_back(std::move(name)); }
    const std::vector<std::string>& Names() const { return m_names; }

private:
    std::vector<std::string> m_names;
};
