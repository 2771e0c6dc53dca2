// The song book made for a few names alone (Book::for_names): the words of name keys are hashed
// straight from the song list's texts, and only the songs that may hold a wanted name are cleaned.

#include "velmora/picks/keys_detail.h"
#include "velmora/picks/picks.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velmora::picks {

namespace {

// The words of name keys, hashed (FNV-1a over their characters) and read straight from the text.
constexpr quint64 WORD_SEED = 14695981039346656037ull;
constexpr quint64 word_step(quint64 h, char16_t c) { return (h ^ c) * 1099511628211ull; }
constexpr quint64 AND_WORD = word_step(word_step(word_step(WORD_SEED, 'a'), 'n'), 'd');

bool key_char(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
char16_t ascii_lower(char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; }

// Calls `f` with the hash of every word a cleaned name's key can take from the key of `s`, and
// gives true; gives false for a text outside plain ASCII, whose words it does not read.
//
// The clean-up only takes text out, moves it and puts blanks in; it cuts a word of the key only
// where the patterns see a word end, which inside a word of the key is an apostrophe (the key
// drops it and joins what it separates). So each word of a cleaned key is a run of the
// apostrophe-separated pieces of one word of the key, and every such run is given here. Outside
// ASCII, decomposition and the patterns' Unicode classes give more ways: such text is not read.
template <class F>
bool each_word(const QString& s, std::vector<std::pair<qsizetype, qsizetype>>& pieces, F f) {
    auto word_ends = [&] {
        for (size_t i = 0; i < pieces.size(); ++i) {
            quint64 h = WORD_SEED;
            for (size_t j = i; j < pieces.size(); ++j) {
                for (qsizetype k = pieces[j].first; k < pieces[j].second; ++k) h = word_step(h, ascii_lower(s[k].unicode()));
                f(h);
            }
        }
        pieces.clear();
    };
    pieces.clear();
    bool in_piece = false;
    for (qsizetype k = 0; k < s.size(); ++k) {
        const char16_t c = ascii_lower(s[k].unicode());
        if (c >= 0x80) return false;
        if (key_char(c)) {
            if (in_piece) pieces.back().second = k + 1;
            else pieces.emplace_back(k, k + 1);
            in_piece = true;
        } else if (c == '\'' || c == '`') {
            in_piece = false;  // the word goes on
        } else {
            in_piece = false;
            word_ends();
            if (c == '&') f(AND_WORD);
        }
    }
    word_ends();
    return true;
}

// Whether `s` is outside plain ASCII or one of the words each_word gives for it is in `rare`.
// A word without apostrophes is hashed as it is read; a text with one goes through each_word.
template <class Set>
bool may_hold(const QString& s, const Set& rare, std::vector<std::pair<qsizetype, qsizetype>>& pieces) {
    quint64 h = WORD_SEED;
    bool in_word = false;
    for (QChar ch : s) {
        const char16_t c = ascii_lower(ch.unicode());
        if (c >= 0x80) return true;
        if (key_char(c)) {
            h = word_step(h, c);
            in_word = true;
        } else if (c == '\'' || c == '`') {
            bool held = false;
            return !each_word(s, pieces, [&](quint64 w) { held = held || rare.contains(w); }) || held;
        } else {
            if (in_word && rare.contains(h)) return true;
            h = WORD_SEED;
            in_word = false;
            if (c == '&' && rare.contains(AND_WORD)) return true;
        }
    }
    return in_word && rare.contains(h);
}

// A name key by its hash (FNV-1a over its characters, blanks included), or whether it is empty.
struct KeyHash {
    quint64 h = WORD_SEED;
    bool empty = true;
};

KeyHash hash_of_key(const QString& key) {
    KeyHash k;
    for (QChar c : key) k.h = word_step(k.h, c.unicode());
    k.empty = key.isEmpty();
    return k;
}

// hash_of_key(norm(s)) without building the key: a text in plain ASCII is read as key_of_lower
// reads it; another goes through norm.
KeyHash key_hash(const QString& s) {
    KeyHash k;
    bool brk = false;
    auto put = [&](char16_t c) {
        if (brk && !k.empty) k.h = word_step(k.h, u' ');
        brk = false;
        k.h = word_step(k.h, c);
        k.empty = false;
    };
    for (QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c >= 0x80) return hash_of_key(norm(s));
        if (key_char(c)) {
            put(c);
        } else if (c >= 'A' && c <= 'Z') {
            put(char16_t(c + 32));
        } else if (c == '&') {
            brk = true;
            put(u'a');
            put(u'n');
            put(u'd');
            brk = true;
        } else if (c != '\'' && c != '`') {
            brk = true;
        }
    }
    return k;
}

quint64 pair_hash(const KeyHash& a, const KeyHash& t) { return (a.h * 0x9e3779b97f4a7c15ull) ^ (t.h + 0x632be59bd9b4e019ull); }

// The hash of each word of a key (words of a-z and 0-9 between single blanks).
template <class F>
void each_key_word(const QString& key, F f) {
    quint64 h = WORD_SEED;
    for (QChar c : key) {
        if (c == QLatin1Char(' ')) {
            f(h);
            h = WORD_SEED;
        } else {
            h = word_step(h, c.unicode());
        }
    }
    if (!key.isEmpty()) f(h);
}

// A set of word hashes: a bit per slot in front of the exact set answers most misses.
class WordSet {
public:
    void insert(quint64 h) {
        _bits[slot(h) / 64] |= quint64(1) << (slot(h) % 64);
        _exact.insert(h);
    }
    bool contains(quint64 h) const { return (_bits[slot(h) / 64] >> (slot(h) % 64) & 1) && _exact.count(h); }

private:
    static constexpr int SLOTS_LOG2 = 22;
    static size_t slot(quint64 h) { return size_t((h * 0x9e3779b97f4a7c15ull) >> (64 - SLOTS_LOG2)); }
    std::vector<quint64> _bits = std::vector<quint64>(size_t(1) << (SLOTS_LOG2 - 6));
    std::unordered_set<quint64> _exact;
};

// For each group of keys, the word of them that the fewest groups hold: a song whose names can
// be filed under all of a group's keys holds that word.
WordSet rarest_words(const std::vector<std::vector<const QString*>>& groups) {
    std::unordered_map<quint64, int> groups_with;
    std::vector<quint64> words;
    for (const auto& keys : groups) {
        words.clear();
        for (const QString* key : keys) each_key_word(*key, [&](quint64 h) { words.push_back(h); });
        std::sort(words.begin(), words.end());
        words.erase(std::unique(words.begin(), words.end()), words.end());
        for (quint64 h : words) ++groups_with[h];
    }
    WordSet rare;
    for (const auto& keys : groups) {
        quint64 best = 0;
        int fewest = -1;
        for (const QString* key : keys)
            each_key_word(*key, [&](quint64 h) {
                const int n = groups_with[h];
                if (fewest < 0 || n < fewest) {
                    best = h;
                    fewest = n;
                }
            });
        if (fewest > 0) rare.insert(best);
    }
    return rare;
}

}  // namespace

Book Book::for_names(const SongList& songs, const std::vector<std::pair<QString, QString>>& names) {
    QSet<QPair<QString, QString>> wanted;  // (artist key, title key) of the names
    for (const auto& [artist, title] : names)
        if (QString t = norm(title); !t.isEmpty()) wanted.insert({norm(artist), std::move(t)});
    const CleanFn clean = _clean();
    Book book;
    book.artist_of.resize(songs.size());
    WordSet wanted_hashes;
    for (const QPair<QString, QString>& p : std::as_const(wanted))
        wanted_hashes.insert(pair_hash(hash_of_key(p.first), hash_of_key(p.second)));
    // A song whose title key's hash (as listed or cleaned) was one of the titles looked for.
    struct Seen {
        int i;
        KeyHash title, clean_title;
    };
    // Among the songs in [from, to) whose names hold one of `rare`: the (position, artist key,
    // title key) of each wanted pair, in order, and into `seen` (in order) the songs with a title
    // hash in `title_hashes`. A song's keys are hashed first and built only when a pair's hash is
    // wanted. The songs are shared among a few threads; each writes the artist keys of its own.
    using Filed = std::vector<std::tuple<int, QString, QString>>;
    auto file_songs_with = [&](const WordSet& rare, size_t from, size_t to, const WordSet& title_hashes,
                               std::vector<Seen>& seen) {
        const size_t parts = detail::parts_for(to - from);
        std::vector<Filed> filed(parts);
        std::vector<std::vector<Seen>> seen_in(parts);
        detail::run_in_parts(parts, [&](size_t part) {
            std::vector<std::pair<qsizetype, qsizetype>> pieces;
            for (size_t i = from + (to - from) * part / parts; i < from + (to - from) * (part + 1) / parts; ++i) {
                const Song& s = songs[i];
                if (!may_hold(s.first, rare, pieces) && !may_hold(s.second, rare, pieces)) continue;
                const auto [ca, ct] = clean(s.first, s.second, QString());
                const KeyHash ha = key_hash(s.first), ht = key_hash(s.second);
                const KeyHash hca = ca == s.first ? ha : key_hash(ca), hct = ct == s.second ? ht : key_hash(ct);
                if ((!ht.empty && title_hashes.contains(ht.h)) || (!hct.empty && title_hashes.contains(hct.h)))
                    seen_in[part].push_back({int(i), ht, hct});
                if (!(!ht.empty && wanted_hashes.contains(pair_hash(ha, ht))) &&
                    !(!hct.empty && wanted_hashes.contains(pair_hash(hca, hct))))
                    continue;
                const Keys k = detail::keys_from(s, ca, ct);
                bool any = false;
                detail::each_pair(k, [&](const QString& a, const QString& t) {
                    if (!wanted.contains({a, t})) return;
                    filed[part].emplace_back(int(i), a, t);
                    any = true;
                });
                if (any) book.artist_of[i] = k.clean_artist.isEmpty() ? k.artist : k.clean_artist;
            }
        });
        for (const std::vector<Seen>& part : seen_in) seen.insert(seen.end(), part.begin(), part.end());
        Filed all = std::move(filed[0]);
        for (size_t part = 1; part < parts; ++part)
            all.insert(all.end(), std::make_move_iterator(filed[part].begin()), std::make_move_iterator(filed[part].end()));
        return all;
    };

    // The lowest position of each pair the names ask for, block by block: a pair found is looked
    // for no further, so that a pair whose words every song holds costs only the songs before it.
    // A pair that no song has is looked up by its title among all songs with that title, found
    // by the same scan: a song filed under a pair is filed under its title, so the words of the
    // titles of the pairs not found yet pick out the songs either needs, and the songs with such
    // a title are noted. A pair still open after the last block was open in every block: the
    // songs noted with its title are all that have it.
    std::vector<const QPair<QString, QString>*> open;
    for (const QPair<QString, QString>& p : std::as_const(wanted)) open.push_back(&p);
    std::vector<Seen> seen;
    QSet<QString> titles;
    std::vector<std::vector<const QString*>> groups;
    constexpr size_t BLOCK = 65536;
    for (size_t from = 0; from < songs.size() && !open.empty(); from += BLOCK) {
        titles.clear();
        for (const auto* p : open) titles.insert(p->second);
        groups.clear();
        WordSet title_hashes;
        for (const QString& t : std::as_const(titles)) {
            groups.push_back({&t});
            title_hashes.insert(hash_of_key(t).h);
        }
        const Filed block = file_songs_with(rarest_words(groups), from, std::min(songs.size(), from + BLOCK), title_hashes, seen);
        for (const auto& [i, a, t] : block)
            if (!book.by_at.contains({a, t})) book.by_at.insert({a, t}, i);
        std::erase_if(open, [&](const QPair<QString, QString>* p) { return book.by_at.contains(*p); });
    }
    if (open.empty()) return book;
    titles.clear();
    WordSet title_hashes;
    for (const auto* p : open) {
        titles.insert(p->second);
        title_hashes.insert(hash_of_key(p->second).h);
    }
    std::erase_if(seen, [&](const Seen& s) {
        return !(!s.title.empty && title_hashes.contains(s.title.h)) && !(!s.clean_title.empty && title_hashes.contains(s.clean_title.h));
    });
    std::vector<Keys> keys(seen.size());
    const size_t parts = detail::parts_for(seen.size());
    detail::run_in_parts(parts, [&](size_t part) {
        for (size_t j = seen.size() * part / parts; j < seen.size() * (part + 1) / parts; ++j)
            keys[j] = keys_of(songs[size_t(seen[j].i)], clean);
    });
    for (size_t j = 0; j < seen.size(); ++j) {
        const int i = seen[j].i;
        const Keys& k = keys[j];
        detail::each_pair(k, [&](const QString& a, const QString& t) {
            if (!titles.contains(t)) return;
            if (!book.by_at.contains({a, t})) book.by_at.insert({a, t}, i);
            std::vector<int>& list = book.by_t[t];
            if (list.empty() || list.back() != i) list.push_back(i);
            book.artist_of[size_t(i)] = k.clean_artist.isEmpty() ? k.artist : k.clean_artist;
        });
    }
    return book;
}

}  // namespace velmora::picks
