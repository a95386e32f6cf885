#include "packages/OutdatedIcons.h"

#include "packages/IconService.h"
#include "packages/PackageNames.h"

OutdatedIcons::OutdatedIcons(IconService& icons) : m_service(icons) {}

// A network title's updated variant also takes its title's two pictures with it.
void OutdatedIcons::RemoveNext()
{
    if (m_icons.empty()) {
        return;
    }
    const std::string icon = m_icons.front();
    m_icons.pop_front();
    m_service.RemoveIcon(icon);
    if (packagenames::IsNetwork(icon)) {
        const std::string title = packagenames::Without(packagenames::WithoutVariant(icon), " NET");
        m_service.RemoveIcon(title + " Title");
        m_service.RemoveIcon(title + " Network");
    }
}
