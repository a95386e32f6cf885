#pragma once
// The rows of a long list, laid out only where they can soon be seen: the rows of a window (the
// view and a page either side, ListPager::NearRows) and one row that must stay (the focused one)
// exist and are bound to their list indices; a row that leaves them is reset and reused for one
// that comes in. So a list of thousands holds a few dozen rows, with their texts and pictures,
// and its first frame lays out no more than those. A row is reused for the index it showed last
// when it can be, so that no hidden row keeps the name of one shown.

#include "pages/ListPager.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

template <typename Row>
class ListRows {
public:
    // Makes a new row under the list root; nullptr when the template cannot be made.
    using Make = std::function<Row*()>;
    // Fills a row for a list index: its content, name, background and place.
    using Fill = std::function<void(Row&, int index)>;

    ListRows(Make make, Fill fill) : m_make(std::move(make)), m_fill(std::move(fill)) {}

    // The list changed: every row is reset; the next LayOut fills the rows anew.
    void Clear()
    {
        for (const auto& [index, position] : m_bound) {
            m_rows[position]->ResetItem();
            m_free.insert(position);
        }
        m_bound.clear();
        m_laidOut = false;
    }

    // Binds the rows of the window and the kept index (-1: none); rows bound outside them are
    // reset and wait to be reused. False when the rows were laid out so already.
    bool LayOut(ListPager::Window window, int kept)
    {
        if (m_laidOut && window == m_window && kept == m_kept) {
            return false;
        }
        const auto wanted = [&](int index) { return (index >= window.first && index < window.end) || index == kept; };
        for (auto it = m_bound.begin(); it != m_bound.end();) {
            if (wanted(it->first)) {
                ++it;
                continue;
            }
            m_rows[it->second]->ResetItem();
            m_free.insert(it->second);
            it = m_bound.erase(it);
        }
        for (int index = window.first; index < window.end; ++index) {
            Bind(index);
        }
        if (kept >= 0) {
            Bind(kept);
        }
        m_window = window;
        m_kept = kept;
        m_laidOut = true;
        return true;
    }

    // The row laid out for the index, or nullptr.
    Row* At(int index) const
    {
        const auto found = m_bound.find(index);
        return found == m_bound.end() ? nullptr : m_rows[found->second];
    }
    // Every row made, laid out or waiting to be reused, in the order they were made.
    const std::vector<Row*>& All() const { return m_rows; }
    // The rows laid out, by index.
    std::vector<Row*> LaidOut() const
    {
        std::vector<Row*> rows;
        rows.reserve(m_bound.size());
        for (const auto& [index, position] : m_bound) {
            rows.push_back(m_rows[position]);
        }
        return rows;
    }

private:
    void Bind(int index)
    {
        if (m_bound.contains(index)) {
            return;
        }
        const std::optional<std::size_t> position = FreeRow(index);
        if (!position) {
            return;
        }
        m_fill(*m_rows[*position], index);
        m_lastIndex[*position] = index;
        m_bound[index] = *position;
    }

    std::optional<std::size_t> FreeRow(int index)
    {
        for (const std::size_t position : m_free) {
            if (m_lastIndex[position] == index) {
                m_free.erase(position);
                return position;
            }
        }
        if (!m_free.empty()) {
            const std::size_t position = *m_free.begin();
            m_free.erase(m_free.begin());
            return position;
        }
        Row* row = m_make();
        if (!row) {
            return std::nullopt;
        }
        m_rows.push_back(row);
        m_lastIndex.push_back(-1);
        return m_rows.size() - 1;
    }

    Make m_make;
    Fill m_fill;
    std::vector<Row*> m_rows;
    std::vector<int> m_lastIndex;  // per row, the index it was last filled for
    std::map<int, std::size_t> m_bound;  // list index -> row position
    std::set<std::size_t> m_free;  // positions of rows bound to nothing
    ListPager::Window m_window;
    int m_kept = -1;
    bool m_laidOut = false;
};
