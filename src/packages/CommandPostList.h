#pragma once
// The list as the command post got it: the sorted records with a network title whose master is
// installed listed once, how many lists were handed over, and whether the run's first is still due.

#include "packages/PackageHooks.h"
#include "packages/PackageInformation.h"

#include <cstdint>
#include <vector>

class CommandPostList {
public:
    explicit CommandPostList(const PackageHooks& hooks);

    // Hands sorted over to the command post, the slave variant of an installed master left out.
    void HandOver(const std::vector<PackageInformation>& sorted);
    // The first list of the run is on its way.
    void MarkBootListPending() { m_bootListPending = true; }

    const std::vector<PackageInformation>& checkPackages() const { return m_checkPackages; }
    bool BootListPending() const { return m_bootListPending; }
    std::uint64_t HandOverCount() const { return m_handOverCount; }

private:
    const PackageHooks& m_hooks;
    std::vector<PackageInformation> m_checkPackages;
    bool m_bootListPending = false;
    std::uint64_t m_handOverCount = 0;
};
