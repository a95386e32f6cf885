/*
 * Works out from the list root's height which rows and arrows a scrolling list needs, and moves
 * the root. Bind comes first, then SetCount. Of the methods that move the root only ScrollByArrow
 * starts the arrow check itself, so after SetPosition, Follow or a new count the arrows stay as
 * they were until UpdateArrows is called.
 */
#include "pages/ListPager.h"

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "pages/PageBinder.h"
#include "pages/PageObjects.h"

#include <algorithm>
#include <cmath>
#include <string>

ListPager::Arrows ListPager::ArrowsAt(float y, int count)
{
    // 20 rows give a range of 11 x 165 = 1815 units. Ends have a margin of 10 units: up to 10 only
    // the down arrow shows, from 1805 only the up arrow.
    const float range = std::max(0.0f, static_cast<float>(count - kVisibleRows) * kRowStep);
    if (y <= 10) {
        return {false, count >= kVisibleRows + 1};
    }
    if (y >= range - 10) {
        return {true, false};
    }
    return {true, true};
}

ListPager::Window ListPager::NearRows(float y, int count)
{
    const float top = y / kRowStep;
    // Rounding outwards takes in rows partly in view: y 247.5 is 1.5 rows, so the window runs from
    // 1 - 8 = -7, clamped to 0, up to 2 + 9 + 8 = 19.
    const int first = static_cast<int>(std::floor(top)) - kPageRows;
    const int end = static_cast<int>(std::ceil(top)) + kVisibleRows + kPageRows;
    return {std::clamp(first, 0, std::max(count, 0)), std::clamp(end, 0, std::max(count, 0))};
}

float ListPager::Position() const
{
    return m_goRoot ? m_goRoot->LocalPosition().y : 0.0f;
}

void ListPager::Bind(PageBinder& bind, engine::GameObject* panel, std::string_view rootPath)
{
    m_goRoot = bind.Child(panel, rootPath);
    m_goUpArrowBackground = bind.Child(panel, "Up Arrow Background");
    m_goDownArrowBackground = bind.Child(panel, "Down Arrow Background");
    m_goUpArrow = bind.Child(m_goUpArrowBackground, "Up Arrow");
    m_goDownArrow = bind.Child(m_goDownArrowBackground, "Down Arrow");
}

void ListPager::SetCount(int count)
{
    m_count = count;
    if (m_goRoot) {
        const float rows = static_cast<float>(std::max(count, kVisibleRows));
        m_goRoot->SetSize({m_goRoot->Size().x, rows * kRowStep});
    }
}

void ListPager::SetPosition(float rows)
{
    if (m_goRoot) {
        m_goRoot->SetLocalPosition({0, kRowStep * rows, 0});
    }
}

void ListPager::Follow(int index, bool up)
{
    // Moving down to index 9 puts row 8 at the top; moving up to index 8 returns to 0.
    const std::optional<int> position = up ? PositionAfterMoveUp(index, m_count) : PositionAfterMoveDown(index);
    if (position) {
        SetPosition(static_cast<float>(*position));
    }
}

bool ListPager::IsArrow(const engine::GameObject* hit) const
{
    // An unbound arrow is null too, so a null hit has to be ruled out before comparing.
    return hit != nullptr && (hit == m_goUpArrow || hit == m_goDownArrow);
}

bool ListPager::ScrollByArrow(const engine::GameObject* hit)
{
    if (!IsArrow(hit)) {
        return false;
    }
    if (m_goRoot) {
        const float rows = static_cast<float>(hit == m_goDownArrow ? m_arrowRows : -m_arrowRows);
        m_goRoot->SetLocalPosition(m_goRoot->LocalPosition() + engine::Vector3{0, kRowStep * rows, 0});
    }
    UpdateArrows();
    return true;
}

void ListPager::UpdateArrows()
{
    // Restarting leaves a single check however often the list moves in one frame.
    m_owner.StopRoutine(m_coCheckPosition);
    m_coCheckPosition = m_owner.StartRoutine(CoCheckPosition());
}

engine::Routine ListPager::CoCheckPosition()
{
    co_await engine::NextFrame{};
    if (!m_goRoot) {
        co_return;
    }
    const Arrows arrows = ArrowsAt(m_goRoot->LocalPosition().y, m_count);
    Show(m_goUpArrowBackground, arrows.up);
    Show(m_goDownArrowBackground, arrows.down);
}
