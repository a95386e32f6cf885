#pragma once
// The row list of the command post and of the package manager page: a list root that scrolls
// under a mask, 9 rows in view, paged by 8 as the keypad focus moves (so the last row of one page
// is the first row of the next), two arrows that show where more rows are, and an arrow tap that
// moves the list by a page's own number of rows without clamping. A list position is a row
// count: the list root sits kRowStep units up per row.

#include "engine/Routine.h"

#include <optional>
#include <string_view>

namespace engine {
class Component;
class GameObject;
}  // namespace engine
class PageBinder;

class ListPager {
public:
    static constexpr int kVisibleRows = 9;
    static constexpr int kPageRows = 8;
    static constexpr float kRowStep = 165.0f;
    // Row 0 sits at the top of the view; row i is kRowStep lower per index.
    static constexpr float kFirstRowY = kRowStep * (kVisibleRows - 1) / 2.0f;

    // The first row in view for the focused row index (9 or more) when the focus moves down.
    static constexpr int PageTopFor(int index) { return kPageRows * ((index - kVisibleRows) / kPageRows) + kPageRows; }
    // Where the list goes when the focus has moved down to index; nullopt: it stays.
    static constexpr std::optional<int> PositionAfterMoveDown(int index)
    {
        return index >= kVisibleRows ? std::optional<int>(PageTopFor(index)) : std::nullopt;
    }
    // Where the list goes when the focus has moved up to index in a list of count rows; nullopt:
    // it stays. The rows of the last page (17 rows on, in steps of 8) are all in view already.
    static constexpr std::optional<int> PositionAfterMoveUp(int index, int count)
    {
        const bool lastPage = count >= 17 && index >= 17 + kPageRows * ((count - 17) / kPageRows);
        if (lastPage) {
            return std::nullopt;
        }
        return index < kVisibleRows ? 0 : PageTopFor(index);
    }
    struct Arrows {
        bool up = false;
        bool down = false;
    };
    // The arrows for the list root at height y (units) over count rows. The scroll range is what
    // the rows below the view add.
    static Arrows ArrowsAt(float y, int count);
    // The rows [first, end) laid out for the list root at height y over count rows: those in the
    // view and a page either side, so that a move by a page or an arrow finds its rows there.
    struct Window {
        int first = 0;
        int end = 0;
        bool operator==(const Window&) const = default;
    };
    static Window NearRows(float y, int count);
    // The list root's height now (0 before it is bound).
    float Position() const;

    // owner runs the arrows' check; an arrow tap moves the list by arrowRows rows.
    ListPager(engine::Component& owner, int arrowRows) : m_owner(owner), m_arrowRows(arrowRows) {}

    // The list root at rootPath under the panel, and the arrows "Up Arrow Background" and
    // "Down Arrow Background" with their buttons "Up Arrow" and "Down Arrow".
    void Bind(PageBinder& bind, engine::GameObject* panel, std::string_view rootPath);
    engine::GameObject* Root() const { return m_goRoot; }

    // The local height of row index under the root.
    static float RowY(int index) { return kFirstRowY - kRowStep * static_cast<float>(index); }
    // The list now has count rows; the root is as tall as they are, at least a view's worth.
    void SetCount(int count);
    void SetPosition(float rows);
    // Scrolls so that the focused row follows the paging rule for a move up or down.
    void Follow(int index, bool up);
    bool IsArrow(const engine::GameObject* hit) const;
    // A tap on an arrow: the list moves by the arrow rows and the arrows are checked again.
    bool ScrollByArrow(const engine::GameObject* hit);
    // Shows the arrows one frame later, so that they see the list where the frame's moves left it.
    void UpdateArrows();

private:
    engine::Routine CoCheckPosition();

    engine::Component& m_owner;
    int m_arrowRows;
    int m_count = 0;
    engine::GameObject* m_goRoot = nullptr;
    engine::GameObject* m_goUpArrowBackground = nullptr;
    engine::GameObject* m_goDownArrowBackground = nullptr;
    engine::GameObject* m_goUpArrow = nullptr;
    engine::GameObject* m_goDownArrow = nullptr;
    engine::RoutineHandle m_coCheckPosition;
};
