#include "velmora/library/media_ext.h"

#include "velmora/config/paths.h"

#include <cstdint>
#include <vector>

namespace velmora::library {
namespace {

// An extension of up to eight ASCII characters packed into one number, one byte a character
// (0 for any other text: no media extension is such a text). With `fold`, 'A' to 'Z' count as
// 'a' to 'z', as QString::toLower maps them.
uint64_t pack(QStringView s, bool fold) {
    if (s.isEmpty() || s.size() > 8) return 0;
    uint64_t key = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char16_t c = s[i].unicode();
        if (c == 0 || c >= 0x80) return 0;
        if (fold && c >= 'A' && c <= 'Z') c = char16_t(c + ('a' - 'A'));
        key |= uint64_t(c) << (8 * i);
    }
    return key;
}

// Open addressing over a power of two well above the number of extensions.
constexpr size_t SLOTS = 64;
size_t slot_of(uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 58); }

struct Table {
    uint64_t keys[SLOTS] = {};
    MediaExt exts[SLOTS];
    // Extensions no key can hold (none among today's), compared as texts.
    std::vector<MediaExt> others;
};

const Table& table() {
    static const Table t = [] {
        Table out;
        size_t taken = 0;
        for (const QString& e : config::MEDIA_EXTS()) {
            const MediaExt ext{e, config::CDG_AUDIO_EXTS().contains(e), e == QLatin1String(".cdg")};
            const uint64_t key = pack(e, false);
            if (key == 0 || taken == SLOTS / 2) {
                out.others.push_back(ext);
                continue;
            }
            size_t i = slot_of(key);
            while (out.keys[i] != 0) i = (i + 1) % SLOTS;
            out.keys[i] = key;
            out.exts[i] = ext;
            ++taken;
        }
        return out;
    }();
    return t;
}

const MediaExt* find_key(const Table& t, uint64_t key) {
    for (size_t i = slot_of(key); t.keys[i] != 0; i = (i + 1) % SLOTS) {
        if (t.keys[i] == key) return &t.exts[i];
    }
    return nullptr;
}

}  // namespace

const MediaExt* media_ext(QStringView lower_ext) {
    const Table& t = table();
    if (const uint64_t key = pack(lower_ext, false)) return find_key(t, key);
    for (const MediaExt& e : t.others) {
        if (e.text == lower_ext) return &e;
    }
    return nullptr;
}

const MediaExt* media_ext_any_case(QStringView ext) {
    const Table& t = table();
    // A text a key holds lower-cases to one too, which no other extension can equal.
    if (const uint64_t key = pack(ext, true)) return find_key(t, key);
    // Outside ASCII (or too long for a key), the text is lower-cased as it is written.
    return media_ext(ext.toString().toLower());
}

}  // namespace velmora::library
