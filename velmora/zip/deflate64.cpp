#include "velmora/zip/deflate64.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "velmora/zip/deflate64_tables.h"
#include "velmora/platform/memory.h"

namespace velmora::zip {

using namespace detail;

namespace {

// How far past the end of the data the decoder may consume bits before a block counts as cut
// off. A whole stream never needs any: zero bits past the end only fill the look-ahead of its
// last codes. The slack keeps the messages of a stream that ends a few bits early.
constexpr std::uint64_t END_SLACK_BITS = 32;

// Room kept free behind the output: a longest match plus the over-write of the wide copies.
constexpr qint64 OUT_SLACK = MAX_MATCH + 64;

[[noreturn]] void fail(const char* message) { throw Deflate64Error(QString::fromLatin1(message)); }

[[noreturn]] void size_mismatch(qint64 got, qint64 expected) {
    throw Deflate64Error(QStringLiteral("size mismatch (%1 vs %2)").arg(got).arg(expected));
}

static_assert(std::endian::native == std::endian::little, "the bit reader loads 8 stream bytes at once");

inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Copies a match of `length` bytes from `dist` bytes back, as a byte-by-byte copy would.
// Writes up to 15 bytes past the end.
inline void copy_match(std::uint8_t* dst, std::size_t dist, std::size_t length) {
    const std::uint8_t* src = dst - dist;
    std::uint8_t* const end = dst + length;
    if (dist >= 16) {
        do {
            std::memcpy(dst, src, 16);
            dst += 16;
            src += 16;
        } while (dst < end);
    } else if (dist >= 8) {
        do {
            std::memcpy(dst, src, 8);
            dst += 8;
            src += 8;
        } while (dst < end);
    } else if (dist == 1) {
        std::memset(dst, *src, length < 16 ? 16 : length);
    } else if (length <= 16) {
        for (std::size_t i = 0; i < length; ++i) dst[i] = src[i];
    } else {
        // The last `dist` bytes repeat: copy ever larger whole runs of them.
        std::size_t done = 0;
        while (done < length) {
            const std::size_t run = std::min(dist + done, length - done);
            std::memcpy(dst + done, src, run);
            done += run;
        }
    }
}

// The bit reader's state: bit 0 of `buf` is the next unread bit of the stream, `cnt` bits
// of it are valid, and `pos` is the next byte not yet taken in (past the end of the data,
// it counts the zero bytes handed out).
struct Bits {
    std::uint64_t buf = 0;
    unsigned cnt = 0;
    std::size_t pos = 0;

    std::uint32_t peek(unsigned k) const { return static_cast<std::uint32_t>(buf & ((std::uint64_t{1} << k) - 1)); }
    void consume(unsigned k) {
        buf >>= k;
        cnt -= k;
    }
};

// The end of the data: bytes come one at a time, zero bytes past the end. A block that goes
// on consuming those zero bits is cut off.
[[gnu::noinline]] Bits refill_slow(Bits b, const std::uint8_t* in, std::size_t n) {
    while (b.cnt <= 56) {
        if (b.pos < n) {
            b.buf |= static_cast<std::uint64_t>(in[b.pos]) << b.cnt;
        } else if ((b.pos - n) * 8 > b.cnt + END_SLACK_BITS) {
            fail("unexpected end of data");
        }
        ++b.pos;
        b.cnt += 8;
    }
    return b;
}

// Tops the buffer up to at least 56 bits.
[[gnu::always_inline]] inline void refill(Bits& b, const std::uint8_t* in, std::size_t n) {
    if (b.pos + 8 <= n) {
        b.buf |= load64(in + b.pos) << b.cnt;
        b.pos += (63 - b.cnt) >> 3;
        b.cnt |= 56;
    } else {
        b = refill_slow(b, in, n);
    }
}

// Looks up the next code in a two-level table.
[[gnu::always_inline]] inline std::uint32_t lookup(const std::uint32_t* t, std::uint32_t mask, unsigned root,
                                                   std::uint64_t buf) {
    std::uint32_t e = t[buf & mask];
    if (e & entry::SUB) [[unlikely]]
        e = t[(e >> 16) + ((buf >> root) & ((1u << (e & 15)) - 1))];
    return e;
}

class Inflater {
public:
    Inflater(const QByteArray& data, std::optional<qint64> expected, std::optional<qint64> limit)
        : _in(reinterpret_cast<const std::uint8_t*>(data.constData())),
          _n(static_cast<std::size_t>(data.size())),
          _expected(expected),
          _limit(limit) {
        qint64 first = static_cast<qint64>(_n) * 4 + (1 << 16);
        if (_expected) first = std::clamp<qint64>(*_expected, 0, static_cast<qint64>(_n) * 64 + (1 << 20));
        _grow_to(first + OUT_SLACK);
    }

    QByteArray run();

private:
    void _refill() { refill(_b, _in, _n); }
    std::uint32_t _bits(unsigned k) const { return _b.peek(k); }
    void _consume(unsigned k) { _b.consume(k); }

    // ---- output ----
    void _grow_to(qint64 capacity);
    void _make_room(std::size_t extra);

    void _stored_block();
    void _dynamic_tables();
    // False when decoding stops early at the limit.
    bool _codes(const FastTable& lt, const FastTable& dt);

    const std::uint8_t* _in;
    std::size_t _n;
    Bits _b;
    std::optional<qint64> _expected, _limit;

    QByteArray _buf;
    std::uint8_t* _out = nullptr;
    std::size_t _olen = 0;
    std::size_t _soft_end = 0;  // beyond this output length, _make_room before the next symbol

    FastTable _lt, _dt;
};

void Inflater::_grow_to(qint64 capacity) {
    _buf.resize(capacity);
    _out = reinterpret_cast<std::uint8_t*>(_buf.data());
    // The output is written once from start to end; page faults would cost more than decoding.
    platform::advise_huge_pages(_out + _olen, static_cast<std::size_t>(capacity) - _olen);
    _soft_end = static_cast<std::size_t>(capacity - OUT_SLACK);
}

// Called whenever the output may have passed _soft_end: stops a stream that runs past its
// expected size by more than a longest match, else makes room for `extra` more bytes plus a
// longest match.
void Inflater::_make_room(std::size_t extra) {
    const auto olen = static_cast<qint64>(_olen);
    if (_expected && olen > *_expected + MAX_MATCH) size_mismatch(olen, *_expected);
    const qint64 need = olen + static_cast<qint64>(extra) + OUT_SLACK;
    if (need <= _buf.size()) return;
    qint64 cap = std::max<qint64>(need, _buf.size() * 2);
    if (_expected) cap = std::min(cap, std::max(need, *_expected + MAX_MATCH + OUT_SLACK));
    _grow_to(cap);
}

void Inflater::_stored_block() {
    _consume(_b.cnt & 7);
    std::size_t pos = _b.pos - (_b.cnt >> 3);  // whole bytes still buffered go back to the input
    _b = {};
    if (pos > _n || _n - pos < 4) fail("truncated stored block");
    const unsigned ln = _in[pos] | _in[pos + 1] << 8;
    const unsigned nln = _in[pos + 2] | _in[pos + 3] << 8;
    if (ln != (0xFFFFu ^ nln)) fail("bad stored block length");
    pos += 4;
    const std::size_t take = std::min<std::size_t>(ln, _n - pos);
    if (_olen + take > _soft_end) _make_room(take);
    std::memcpy(_out + _olen, _in + pos, take);
    _olen += take;
    // A block cut short gives the bytes present; everything after it reads as zero bits.
    _b.pos = std::min(pos + ln, _n);
}

void Inflater::_dynamic_tables() {
    _refill();
    const unsigned hlit = _bits(5) + 257, hdist = (_bits(10) >> 5) + 1, hclen = (_bits(14) >> 10) + 4;
    _consume(14);
    std::vector<int> cl(19, 0);
    for (unsigned i = 0; i < hclen; ++i) {
        _refill();
        cl[CL_ORDER[i]] = static_cast<int>(_bits(3));
        _consume(3);
    }
    const LookupTable ct = build(cl);
    const unsigned total = hlit + hdist;
    std::array<int, 288 + 32 + 138> lengths{};
    unsigned count = 0;
    while (count < total) {
        _refill();
        const int e = ct.table[_bits(static_cast<unsigned>(ct.maxlen))];
        if (e < 0) fail("bad code length code");
        _consume(static_cast<unsigned>(e & 15));
        const int sym = e >> 4;
        if (sym < 16) {
            lengths[count++] = sym;
        } else if (sym == 16) {
            if (count == 0) fail("repeat with no previous length");
            const int prev = lengths[count - 1];
            const unsigned r = 3 + _bits(2);
            _consume(2);
            for (unsigned i = 0; i < r; ++i) lengths[count++] = prev;
        } else {
            const unsigned r = sym == 17 ? 3 + _bits(3) : 11 + _bits(7);
            _consume(sym == 17 ? 3 : 7);
            for (unsigned i = 0; i < r; ++i) lengths[count++] = 0;
        }
    }
    if (count > total) fail("code lengths overflow");
    build_fast(_lt, lengths.data(), static_cast<int>(hlit), Alphabet::LiteralLength, 10);
    build_fast(_dt, lengths.data() + hlit, static_cast<int>(hdist), Alphabet::Distance, 8);
}

bool Inflater::_codes(const FastTable& lt, const FastTable& dt) {
    const std::uint32_t* const ltab = lt.t.data();
    const std::uint32_t* const dtab = dt.t.data();
    const std::uint32_t lmask = lt.mask, dmask = dt.mask;
    const unsigned lroot = static_cast<unsigned>(lt.root), droot = static_cast<unsigned>(dt.root);
    const std::uint8_t* const in = _in;
    const std::size_t n = _n;
    // The hot state lives in locals: stores through the output pointer could alias members.
    Bits b = _b;
    std::uint8_t* out = _out;
    std::size_t olen = _olen, soft_end = _soft_end;
    auto sync = [&] {
        _b = b;
        _olen = olen;
    };
    for (;;) {
        if (olen > soft_end) [[unlikely]] {
            sync();
            // Past the limit by a longest match: the caller wants only the start.
            if (_limit && static_cast<qint64>(olen) >= *_limit + MAX_MATCH) return false;
            _make_room(0);
            out = _out;
            soft_end = _soft_end;
        }
        refill(b, in, n);
        std::uint32_t e = lookup(ltab, lmask, lroot, b.buf);
        if (e & entry::LITERAL) {
            out[olen++] = static_cast<std::uint8_t>(e >> 16);
            b.consume(e & 15);
            // Two more literals need no refill: at most 30 of the 56 bits are then gone.
            e = lookup(ltab, lmask, lroot, b.buf);
            if (!(e & entry::LITERAL)) goto not_literal;
            out[olen++] = static_cast<std::uint8_t>(e >> 16);
            b.consume(e & 15);
            e = lookup(ltab, lmask, lroot, b.buf);
            if (!(e & entry::LITERAL)) goto not_literal;
            out[olen++] = static_cast<std::uint8_t>(e >> 16);
            b.consume(e & 15);
            continue;
        not_literal:
            refill(b, in, n);
        }
        if (e == 0) [[unlikely]] {
            sync();
            fail("bad literal/length code");
        }
        b.consume(e & 15);
        if (e & (entry::END_OF_BLOCK | entry::BAD_SYMBOL)) [[unlikely]] {
            sync();
            if (e & entry::BAD_SYMBOL) fail("bad length symbol");
            return true;
        }
        unsigned extra = (e >> 4) & 31;
        const std::size_t length = (e >> 16) + b.peek(extra);
        b.consume(extra);

        // A distance takes at most 15 + 14 bits; most lengths leave that many.
        if (b.cnt < 29) refill(b, in, n);
        std::uint32_t d = lookup(dtab, dmask, droot, b.buf);
        if (d == 0) [[unlikely]]
            fail("bad distance code");
        b.consume(d & 15);
        extra = (d >> 4) & 31;
        const std::size_t dist = (d >> 16) + b.peek(extra);
        b.consume(extra);
        if (dist > olen) [[unlikely]]
            fail("distance too far back");
        copy_match(out + olen, dist, length);
        olen += length;
    }
}

QByteArray Inflater::run() {
    bool final = false;
    while (!final) {
        _refill();
        final = _bits(1) != 0;
        const unsigned btype = _bits(3) >> 1;
        _consume(3);
        if (btype == 0) {
            _stored_block();
            continue;
        }
        if (btype == 3) fail("invalid block type");
        bool whole;
        if (btype == 1) {
            const auto& fx = fixed_fast();
            whole = _codes(fx.first, fx.second);
        } else {
            _dynamic_tables();
            whole = _codes(_lt, _dt);
        }
        const auto olen = static_cast<qint64>(_olen);
        if (_expected && olen > *_expected) break;
        if (!whole || (_limit && olen >= *_limit)) {
            _buf.truncate(std::max<qint64>(*_limit, 0));
            return std::move(_buf);
        }
    }
    const auto olen = static_cast<qint64>(_olen);
    if (_expected && olen != *_expected) size_mismatch(olen, *_expected);
    _buf.truncate(olen);
    if (_buf.capacity() - olen > olen / 4 + 4096) _buf.squeeze();
    return std::move(_buf);
}

// libzip's message for its last error on the archive or the member file.
[[noreturn]] void zip_fail(zip_error_t* error) {
    throw OSError(QString::fromUtf8(zip_error_strerror(error)));
}

zip_stat_t stat_member(zip_t* z, zip_uint64_t index) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, index, 0, &st) < 0) zip_fail(zip_get_error(z));
    return st;
}

// Reads an open member file to its end (or `expected` bytes, as a first guess of the size).
QByteArray read_all(zip_file_t* f, zip_uint64_t expected) {
    QByteArray out;
    out.resize(static_cast<qsizetype>(std::min<zip_uint64_t>(expected, 64u << 20)) + 1);
    qsizetype got = 0;
    for (;;) {
        if (got == out.size()) out.resize(out.size() * 2);
        const zip_int64_t r = zip_fread(f, out.data() + got, static_cast<zip_uint64_t>(out.size() - got));
        if (r < 0) {
            const QString message = QString::fromUtf8(zip_error_strerror(zip_file_get_error(f)));
            zip_fclose(f);
            throw OSError(message);
        }
        if (r == 0) break;
        got += static_cast<qsizetype>(r);
    }
    zip_fclose(f);
    out.truncate(got);
    return out;
}

}  // namespace

QByteArray inflate64(const QByteArray& data, std::optional<qint64> expected_size, std::optional<qint64> limit) {
    return Inflater(data, expected_size, limit).run();
}

QByteArray raw_member(zip_t* z, zip_uint64_t index) {
    const zip_stat_t st = stat_member(z, index);
    // libzip finds the data after the local header by that header's own name and extra
    // lengths; the bytes are taken as they lie (still encrypted, if they are).
    zip_file_t* f = zip_fopen_index(z, index, ZIP_FL_COMPRESSED | ZIP_FL_ENCRYPTED);
    if (!f) {
        zip_error_t* error = zip_get_error(z);
        switch (zip_error_code_zip(error)) {
        case ZIP_ER_EOF:    // the header runs past the end of the file
        case ZIP_ER_INVAL:  // its offset lies past the end
        case ZIP_ER_NOZIP:
        case ZIP_ER_INCONS:
            fail("bad local header");
        default:
            zip_fail(error);
        }
    }
    return read_all(f, st.comp_size);
}

QByteArray read_member(zip_t* z, zip_uint64_t index) {
    const zip_stat_t st = stat_member(z, index);
    if (st.comp_method != DEFLATE64) {
        zip_file_t* f = zip_fopen_index(z, index, 0);
        if (!f) zip_fail(zip_get_error(z));
        return read_all(f, st.size);
    }
    if (st.encryption_method != ZIP_EM_NONE) fail("encrypted zip");
    const QByteArray content = inflate64(raw_member(z, index), static_cast<qint64>(st.size));
    const auto crc = crc32_z(0, reinterpret_cast<const Bytef*>(content.constData()),
                             static_cast<z_size_t>(content.size()));
    if (static_cast<std::uint32_t>(crc) != st.crc) fail("CRC check failed");
    return content;
}

}  // namespace velmora::zip
