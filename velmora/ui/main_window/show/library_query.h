#pragma once
// One library search as it passes between the host window and its search worker
// (library_search.h): the request, and what comes back.

#include "velmora/library/song_rows.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace velmora::ui {

// One library search as the window asks for it.
struct LibSearchRequest {
    int gen = 0;            // the window's generation when the request was made
    QString text;           // the search box's text as typed
    int sort_col = 0;       // the header's sort section
    bool desc = false;      // sorted descending
    bool fuzzy_ok = false;  // the forgiving passes may run
    bool keep_view = false; // a refresh after a library change: keep selection and scroll
};

// What a search hands back: the result (none when the search failed), and the request's text,
// `fuzzy_ok` and `keep_view`.
struct LibFound {
    std::optional<library::SearchResult> result;
    QString text;
    bool fuzzy_ok = false;
    bool keep_view = false;
};

}  // namespace velmora::ui

Q_DECLARE_METATYPE(velmora::ui::LibFound)
Q_DECLARE_METATYPE(velmora::library::SearchResult)
