#pragma once
// How the row lists of the command post and the package manager page scroll: 9 rows are in view
// and the list pages by 8 as the keypad focus moves, so that the last row of one page is the first
// row of the next. A list position is a row count: the list root sits kRowStep units up per row.

#include <algorithm>
#include <optional>

namespace listpaging {

inline constexpr int kVisibleRows = 9;
inline constexpr int kPageRows = 8;
inline constexpr float kRowStep = 165.0f;
// Row 0 sits at the top of the view; row i is kRowStep lower per index.
inline constexpr float kFirstRowY = kRowStep * (kVisibleRows - 1) / 2.0f;

// The first row in view for the focused row index (9 or more) when the focus moves down.
constexpr int PageTopFor(int index)
{
    return kPageRows * ((index - kVisibleRows) / kPageRows) + kPageRows;
}

// Where the list goes when the focus has moved down to index; nullopt: it stays where it is.
constexpr std::optional<int> PositionAfterMoveDown(int index)
{
    if (index >= kVisibleRows) {
        return PageTopFor(index);
    }
    return std::nullopt;
}

// Where the list goes when the focus has moved up to index in a list of count rows; nullopt: it
// stays. The rows of the last page (17 rows on, in steps of 8) are all in view already.
constexpr std::optional<int> PositionAfterMoveUp(int index, int count)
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

// The scroll arrows for the list root at height y (units) over count rows. The scroll range is
// what the rows below the view add.
inline Arrows ArrowsAt(float y, int count)
{
    const float range = std::max(0.0f, static_cast<float>(count - kVisibleRows) * kRowStep);
    if (y <= 10) {
        return {false, count >= kVisibleRows + 1};
    }
    if (y >= range - 10) {
        return {true, false};
    }
    return {true, true};
}

}  // namespace listpaging
