#pragma once
// What the song book's two builders share (keys.cpp, part_book.cpp); not for use outside picks/.

#include "velmora/picks/picks.h"

#include <cstddef>
#include <functional>

namespace velmora::picks::detail {

// The keys of a song whose cleaned names are `ca` and `ct`.
Book::Keys keys_from(const Song& song, const QString& ca, const QString& ct);

// Calls `f` with each (artist key, title key) pair the book files the song under.
template <class F>
void each_pair(const Book::Keys& k, F f) {
    if (!k.title.isEmpty()) f(k.artist, k.title);
    if (!k.clean_title.isEmpty()) f(k.clean_artist, k.clean_title);
}

// Calls `run` with each number below `parts`, the numbers past 0 on threads of their own, and
// passes on the first error any of them threw.
void run_in_parts(size_t parts, const std::function<void(size_t)>& run);

// How many parts a list of `n` songs is cleaned in: a long list is shared among a few threads
// (each song's keys depend on that song alone).
size_t parts_for(size_t n);

}  // namespace velmora::picks::detail
