// Name keys, stored times and the song book: how a history row finds its song in the list.
// The book made for a few names alone (Book::for_names) is in part_book.cpp.

#include "velmora/picks/picks.h"
#include "velmora/picks/keys_detail.h"

#include "velmora/base/fold.h"
#include "velmora/base/threads.h"
#include "velmora/recap/names.h"

#include <QRegularExpression>
#include <QVarLengthArray>
#include <QTimeZone>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>

namespace velmora::picks {

namespace {

// Canonical decomposition; the text unchanged when ICU's data cannot be loaded.
QString nfd(const QString& s) {
    UErrorCode err = U_ZERO_ERROR;
    static const UNormalizer2* n = unorm2_getNFDInstance(&err);
    if (!n) return s;
    const auto* src = reinterpret_cast<const UChar*>(s.utf16());
    QString out(s.size() * 2 + 8, Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        err = U_ZERO_ERROR;
        const int32_t len = unorm2_normalize(n, src, int32_t(s.size()), reinterpret_cast<UChar*>(out.data()),
                                             int32_t(out.size()), &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(len);
            continue;
        }
        if (U_FAILURE(err)) return s;
        out.resize(len);
        return out;
    }
    return s;
}

// Lower-cased text to key: "&" as the word "and", the three apostrophes dropped, every other
// character outside a-z and 0-9 a word break. ASCII capitals are lowered here, so plain ASCII
// text needs no lower-cased copy first.
QString key_of_lower(const QString& s) {
    // Built in a buffer and copied once: appending to a QString a character at a time costs
    // more than the scan. "&" gives at most four characters (" and").
    QVarLengthArray<char16_t, 256> out(s.size() * 4);
    qsizetype n = 0;
    bool brk = false;
    auto put = [&](char16_t c) {
        if (brk && n > 0) out[n++] = u' ';
        brk = false;
        out[n++] = c;
    };
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            put(u);
        } else if (u >= 'A' && u <= 'Z') {
            put(char16_t(u + 32));
        } else if (u == '&') {
            brk = true;
            put(u'a');
            out[n++] = u'n';
            out[n++] = u'd';
            brk = true;
        } else if (u == '\'' || u == 0x2019 || u == '`') {
            // An elided word stays one word.
        } else {
            brk = true;
        }
    }
    if (n == 0) {
        QString none;  // as the text was built before: reserved, so empty but not null
        none.reserve(s.size());
        return none;
    }
    return QString(reinterpret_cast<const QChar*>(out.constData()), n);
}

bool all_ascii(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

}  // namespace

const QSet<QString>& NOT_A_SINGER() {
    static const QSet<QString> names{QString(""), QStringLiteral("dj"), QStringLiteral("kj"), QStringLiteral("someone"),
                                     QStringLiteral("test"), QStringLiteral("unknown")};
    return names;
}

QString norm(const QString& s) {
    if (s.isEmpty()) return QString("");
    if (all_ascii(s)) return key_of_lower(s);  // NFD, combining classes and case folding beyond A-Z change nothing here
    const QString d = nfd(s);
    QString bare;
    bare.reserve(d.size());
    for (qsizetype i = 0; i < d.size(); ++i) {
        char32_t cp = d[i].unicode();
        qsizetype n = 1;
        if (d[i].isHighSurrogate() && i + 1 < d.size() && d[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(d[i], d[i + 1]);
            n = 2;
        }
        if (u_getCombiningClass(UChar32(cp)) == 0) bare += d.mid(i, n);
        i += n - 1;
    }
    return key_of_lower(text::lower(bare));
}

QString norm(const json::Json& value) {
    if (value.is_null()) return QString("");
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QString("");
    if (value.is_number()) {
        if (value == 0) return QString("");
        return norm(QString::fromStdString(value.is_number_float() ? json::float_repr(value.get<double>()) : value.dump()));
    }
    if (value.is_string()) return norm(json::to_qstring(value));
    return norm(QString::fromStdString(json::dumps(value)));
}

namespace {

// A time stored in the program's own form, "yyyy-MM-dd HH:mm:ss" with every digit there, read
// without the pattern below (which gives the same for such a text); nothing for another form.
std::optional<std::optional<QDateTime>> parse_stored_form(const QString& at) {
    static constexpr char SHAPE[] = "dddd-dd-dd dd:dd:dd";
    if (at.size() < 19) return std::nullopt;
    int digits[14];
    int n = 0;
    for (int i = 0; i < 19; ++i) {
        const char16_t c = at[i].unicode();
        if (SHAPE[i] == 'd') {
            if (c < '0' || c > '9') return std::nullopt;
            digits[n++] = c - '0';
        } else if (c != char16_t(SHAPE[i])) {
            return std::nullopt;
        }
    }
    auto two = [&](int k) { return digits[k] * 10 + digits[k + 1]; };
    const int year = digits[0] * 1000 + digits[1] * 100 + two(2), month = two(4), day = two(6), hour = two(8),
              minute = two(10), second = two(12);
    // The ranges the pattern allows; beyond them it matches nothing.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 61)
        return std::optional<QDateTime>();
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) return std::optional<QDateTime>();
    return std::optional<QDateTime>(QDateTime(date, time, QTimeZone::utc()));
}

}  // namespace

std::optional<QDateTime> _parse(const QString& at) {
    if (const auto stored = parse_stored_form(at)) return *stored;
    // Leading zeros optional, a blank as any white-space run, the whole text used.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(
        R"(([0-9]{4})-(1[0-2]|0[1-9]|[1-9])-(3[01]|[12][0-9]|0[1-9]|[1-9]| [1-9])\s+(2[0-3]|[01][0-9]|[0-9]):([0-5][0-9]|[0-9]):(6[01]|[0-5][0-9]|[0-9]))")),
        QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(at.left(19));
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).trimmed().toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) return std::nullopt;  // 30 February, second 60
    return QDateTime(date, time, QTimeZone::utc());
}

CleanFn _clean() {
    return [](const QString& a, const QString& t, const QString& path) { return recap::clean_song(a, t, path); };
}

namespace detail {

// The keys of a song whose cleaned names are `ca` and `ct`.
Book::Keys keys_from(const Song& song, const QString& ca, const QString& ct) {
    Book::Keys k{norm(song.first), norm(song.second), QString(), QString()};
    k.clean_artist = ca == song.first ? k.artist : norm(ca);
    k.clean_title = ct == song.second ? k.title : norm(ct);
    return k;
}

// Calls `run` with each number below `parts`, the numbers past 0 on threads of their own, and
// passes on the first error any of them threw.
void run_in_parts(size_t parts, const std::function<void(size_t)>& run) {
    std::vector<std::exception_ptr> errors(parts);
    auto guarded = [&](size_t part) {
        try {
            run(part);
        } catch (...) {
            errors[part] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (size_t part = 1; part < parts; ++part)
        helpers.push_back(threads::start_thread(QStringLiteral("picks keys"), [&guarded, part] { guarded(part); }));
    guarded(0);
    for (std::thread& t : helpers) t.join();
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
}

// How many parts a list of `n` songs is cleaned in: a long list is shared among a few threads
// (each song's keys depend on that song alone).
size_t parts_for(size_t n) {
    constexpr size_t PER_THREAD = 16384;
    const size_t most = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    return std::clamp<size_t>(n / PER_THREAD, 1, most);
}

}  // namespace detail

Book::Keys Book::keys_of(const Song& song, const CleanFn& clean) {
    const auto [ca, ct] = clean(song.first, song.second, QString());
    return detail::keys_from(song, ca, ct);
}

Book::Book(const SongList& songs, const CleanFn& clean)
    : Book([&] {
          std::vector<Keys> keys;
          keys.reserve(songs.size());
          for (const Song& s : songs) keys.push_back(keys_of(s, clean));
          return keys;
      }()) {}

Book::Book(const std::vector<Keys>& keys) {
    artist_of.resize(keys.size());
    by_at.reserve(qsizetype(keys.size()));
    by_t.reserve(qsizetype(keys.size()));
    for (int i = 0; i < int(keys.size()); ++i) file(i, keys[size_t(i)]);
}

void Book::file(int i, const Keys& k) {
    for (const auto& [ak, tk] : {std::pair{&k.artist, &k.title}, std::pair{&k.clean_artist, &k.clean_title}}) {
        if (tk->isEmpty()) continue;
        const QPair<QString, QString> key{*ak, *tk};
        if (!by_at.contains(key)) by_at.insert(key, i);  // the earlier position keeps the pair
        std::vector<int>& list = by_t[*tk];
        if (list.empty() || list.back() != i) list.push_back(i);
    }
    artist_of[size_t(i)] = k.clean_artist.isEmpty() ? k.artist : k.clean_artist;
}

namespace {

// The last list a book was made for, with each song's keys and the book.
struct KeptBook {
    std::mutex lock;
    SongList songs;
    std::vector<Book::Keys> keys;
    std::shared_ptr<Book> book;
};

KeptBook& kept() {
    static KeptBook k;
    return k;
}


// Brings `book`, made for songs with the keys `before`, in line with the songs with the keys
// `after`: both lists hold the same songs in their first `head` and last `tail` positions. The
// book comes out as one made afresh for `after` would be.
void update_book(Book& book, const std::vector<Book::Keys>& before, const std::vector<Book::Keys>& after, size_t head,
                 size_t tail) {
    const int from = int(head), old_end = int(before.size() - tail), new_end = int(after.size() - tail);
    const int shift = new_end - old_end;
    QSet<QPair<QString, QString>> stale;  // pairs whose lowest position leaves
    // The songs in between leave.
    for (int p = from; p < old_end; ++p)
        detail::each_pair(before[size_t(p)], [&](const QString& a, const QString& t) {
            if (const auto list = book.by_t.find(t); list != book.by_t.end()) {
                const auto at = std::lower_bound(list->begin(), list->end(), p);
                if (at != list->end() && *at == p) list->erase(at);
                if (list->empty()) book.by_t.erase(list);
            }
            const QPair<QString, QString> key{a, t};
            if (const auto it = book.by_at.constFind(key); it != book.by_at.cend() && *it == p) stale.insert(key);
        });
    // The songs after them move.
    if (shift != 0) {
        for (std::vector<int>& list : book.by_t)
            for (int& q : list)
                if (q >= old_end) q += shift;
        for (int& q : book.by_at)
            if (q >= old_end) q += shift;
    }
    // The new songs come in.
    for (int p = from; p < new_end; ++p)
        detail::each_pair(after[size_t(p)], [&](const QString& a, const QString& t) {
            std::vector<int>& list = book.by_t[t];
            const auto at = std::lower_bound(list.begin(), list.end(), p);
            if (at == list.end() || *at != p) list.insert(at, p);
            const QPair<QString, QString> key{a, t};
            const auto it = book.by_at.find(key);
            if (it == book.by_at.end()) book.by_at.insert(key, p);
            else if (*it > p && !stale.contains(key)) *it = p;
        });
    // A pair whose lowest position left finds it again among the songs with its title.
    for (const QPair<QString, QString>& key : std::as_const(stale)) {
        int lowest = -1;
        if (const auto list = book.by_t.constFind(key.second); list != book.by_t.cend())
            for (int q : *list) {
                const Book::Keys& k = after[size_t(q)];
                if ((k.artist == key.first && k.title == key.second) ||
                    (k.clean_artist == key.first && k.clean_title == key.second)) {
                    lowest = q;
                    break;
                }
            }
        if (lowest < 0) book.by_at.remove(key);
        else book.by_at[key] = lowest;
    }
    std::vector<QString> artists;
    for (int p = from; p < new_end; ++p) {
        const Book::Keys& k = after[size_t(p)];
        artists.push_back(k.clean_artist.isEmpty() ? k.artist : k.clean_artist);
    }
    book.artist_of.erase(book.artist_of.begin() + from, book.artist_of.begin() + old_end);
    book.artist_of.insert(book.artist_of.begin() + from, artists.begin(), artists.end());
}

// The keys of the songs at the positions `at` into the same positions of `keys`. A long list is
// shared among a few threads: each song's keys depend on that song alone.
void fill_keys(const SongList& songs, const std::vector<size_t>& at, std::vector<Book::Keys>& keys, const CleanFn& clean) {
    const size_t parts = detail::parts_for(at.size());
    detail::run_in_parts(parts, [&](size_t part) {
        for (size_t j = at.size() * part / parts; j < at.size() * (part + 1) / parts; ++j)
            keys[at[j]] = Book::keys_of(songs[at[j]], clean);
    });
}

// The kept book brought in line with `songs`; nothing when `only_warm` and that takes more than
// a small change in it.
std::shared_ptr<const Book> kept_for(const SongList& songs, bool only_warm) {
    KeptBook& k = kept();
    const std::lock_guard lock(k.lock);
    // The songs before and after the part that changed keep their keys in place; the songs in
    // between are looked for among those the last list held there.
    const size_t old_n = k.songs.size(), new_n = songs.size();
    size_t head = 0, tail = 0;
    while (head < old_n && head < new_n && k.songs[head] == songs[head]) ++head;
    if (k.book && head == old_n && head == new_n) return k.book;
    while (tail < old_n - head && tail < new_n - head && k.songs[old_n - 1 - tail] == songs[new_n - 1 - tail]) ++tail;
    // A small change is made in the kept book (in a copy while a build still reads it); a large
    // one makes the book again.
    const size_t changed = std::max(old_n, new_n) - head - tail;
    const bool small = k.book && changed * 8 < new_n;
    if (only_warm && !small) return nullptr;
    QHash<Song, size_t> before;
    before.reserve(qsizetype(old_n - head - tail));
    for (size_t i = head; i < old_n - tail; ++i) before.insert(k.songs[i], i);
    const CleanFn clean = _clean();
    std::vector<Book::Keys> keys(k.keys.begin(), k.keys.begin() + qsizetype(head));
    keys.reserve(new_n);
    std::vector<size_t> fresh;  // the positions of songs the last list did not hold
    for (size_t i = head; i < new_n - tail; ++i) {
        if (const auto it = before.constFind(songs[i]); it != before.cend()) {
            keys.push_back(k.keys[*it]);
        } else {
            keys.emplace_back();
            fresh.push_back(i);
        }
    }
    fill_keys(songs, fresh, keys, clean);
    keys.insert(keys.end(), k.keys.end() - qsizetype(tail), k.keys.end());
    if (small) {
        if (k.book.use_count() > 1) k.book = std::make_shared<Book>(*k.book);
        update_book(*k.book, k.keys, keys, head, tail);
    } else {
        k.book = std::make_shared<Book>(keys);
    }
    k.songs = songs;
    k.keys = std::move(keys);
    return k.book;
}

}  // namespace

std::shared_ptr<const Book> kept_book(const SongList& songs) { return kept_for(songs, false); }

std::shared_ptr<const Book> warm_book(const SongList& songs) { return kept_for(songs, true); }

std::optional<int> Book::find(const QString& artist, const QString& title) const {
    const QString a = norm(artist), t = norm(title);
    if (t.isEmpty()) return std::nullopt;
    if (const auto it = by_at.constFind({a, t}); it != by_at.cend()) return *it;
    const auto cands = by_t.constFind(t);
    if (cands == by_t.cend() || cands->empty()) return std::nullopt;
    if (cands->size() == 1) return cands->front();
    if (a.isEmpty()) return std::nullopt;
    for (int p : *cands) {
        const QString& k = artist_of[size_t(p)];
        if (!k.isEmpty() && (k.contains(a) || a.contains(k))) return p;
    }
    return std::nullopt;
}

}  // namespace velmora::picks
