#include "velmora/zip/deflate64.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "velmora/zip/deflate64_tables.h"
#include "velmora/platform/processes/memory.h"

namespace velmora::zip {

using namespace detail;

namespace {

// How far past the end of the data the decoder may consume bits before a block counts as cut
// off. A whole stream never needs any: zero bits past the end only fill the look-ahead of its
// last codes. The slack keeps the messages of a stream that ends a few bits early.
constexpr std::uint64_t END_SLACK_BITS = 32;

// Room kept free behind the output: a longest match plus the over-write of the wide copies.
constexpr std::size_t OUT_SLACK = MAX_MATCH + 64;
// Room past the expected size when decoding into place (DIRECT_SLACK in the header): decoding
// stops a longest match past it.
static_assert(DIRECT_SLACK == MAX_MATCH + OUT_SLACK);
// The farthest a match reaches back: what stays of the output once it went to the sink.
constexpr std::size_t WINDOW = 65536;
// Output is handed on in chunks of about this size (they stay in the processor's cache).
constexpr std::size_t OUT_CHUNK = 1 << 20;
// Compressed input is read in pieces of this size; bytes up to IN_KEEP behind the reader stay.
constexpr std::size_t IN_CHUNK = 256 << 10;
constexpr std::size_t IN_KEEP = 16;
// More than the bytes one symbol and its refills can take in.
constexpr std::size_t IN_MARGIN = 64;

// A byte buffer whose new bytes are left as they are: the decoder's buffers are written before
// they are read, and clearing a megabyte for every member costs more than decoding a small one.
// Made and grown in one piece, without a step per byte (a vector with an allocator that skips
// the clearing still visits every new byte, and again when it is dropped, unless the compiler
// folds those loops away).
class Bytes {
public:
    // Keeps the content up to the smaller of the two sizes.
    void resize(std::size_t size) {
        if (size > _room) {
            auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(size);
            if (_size > 0) std::memcpy(bigger.get(), _data.get(), _size);
            _data = std::move(bigger);
            _room = size;
        }
        _size = size;
    }
    std::uint8_t* data() { return _data.get(); }
    std::size_t size() const { return _size; }

private:
    std::unique_ptr<std::uint8_t[]> _data;
    std::size_t _size = 0;
    std::size_t _room = 0;
};

[[noreturn]] void fail(const char* message) { throw Deflate64Error(QString::fromLatin1(message)); }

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
    // Decodes the stream in `data` (whole), or the one `source` hands over piece by piece.
    Inflater(const QByteArray& data, const Sink& sink, std::optional<qint64> expected, std::optional<qint64> limit)
        : _in(reinterpret_cast<const std::uint8_t*>(data.constData())),
          _n(static_cast<std::size_t>(data.size())),
          _in_end(true),
          _sink(sink),
          _expected(expected),
          _limit(limit) {
        _start_output();
    }
    // With `direct`, the content is decoded straight into that memory, which has room for the
    // expected size and DIRECT_SLACK more; the sink sees it there, a piece at a time.
    Inflater(const Source& source, const Sink& sink, std::optional<qint64> expected, std::optional<qint64> limit,
             std::uint8_t* direct = nullptr)
        : _source(&source), _sink(sink), _expected(expected), _limit(limit) {
        _in_buf.resize(IN_CHUNK + IN_KEEP);
        _in = _in_buf.data();
        if (direct && expected && *expected >= 0) {
            _direct = true;
            _out = direct;
            _cap = static_cast<std::size_t>(*expected) + DIRECT_SLACK;
            _set_soft_end();
        } else {
            _start_output();
        }
    }

    // Decodes to the end of the final block, or until the limit or the sink stops it (false).
    // Every byte decoded has reached the sink when it returns.
    bool run();
    // Bytes handed to the sink so far.
    qint64 total() const { return _base + static_cast<qint64>(_flushed); }

private:
    void _refill() { refill(_b, _in, _n); }
    std::uint32_t _bits(unsigned k) const { return _b.peek(k); }
    void _consume(unsigned k) { _b.consume(k); }

    // ---- input ----
    // Keeps at least `want` bytes ahead of the bit reader when the source has them.
    void _top_up(std::size_t want) {
        if (!_in_end && _n - std::min(_b.pos, _n) < want) _read_more();
    }
    void _read_more();

    // ---- output ----
    void _start_output();
    void _set_soft_end();
    // The output passed _soft_end: fails past the expected size, hands full chunks to the sink
    // (keeping the last WINDOW bytes for matches). False when decoding is to stop here.
    bool _make_room();
    // Hands what is not yet handed over to the sink; false when the sink wants no more.
    bool _flush();

    // False when decoding stops early.
    bool _stored_block();
    void _dynamic_tables();
    bool _codes(const FastTable& lt, const FastTable& dt);

    const Source* _source = nullptr;
    Bytes _in_buf;
    const std::uint8_t* _in = nullptr;
    std::size_t _n = 0;
    bool _in_end = false;
    Bits _b;

    const Sink& _sink;
    std::optional<qint64> _expected, _limit;
    bool _sink_done = false;

    Bytes _buf;
    std::uint8_t* _out = nullptr;
    std::size_t _cap = 0;       // room at _out, OUT_SLACK included
    bool _direct = false;       // _out is the caller's memory for the whole content
    std::size_t _olen = 0;      // bytes in the buffer
    std::size_t _flushed = 0;   // of which handed to the sink
    qint64 _base = 0;           // bytes dropped from the front of the buffer so far
    std::size_t _soft_end = 0;  // beyond this output length, _make_room before the next symbol

    FastTable _lt, _dt;
};

void Inflater::_read_more() {
    // Bytes already taken into the bit buffer stay: a stored block gives back up to 7 of them.
    const std::size_t pos = std::min(_b.pos, _n);
    const std::size_t keep_from = pos > IN_KEEP ? pos - IN_KEEP : 0;
    std::uint8_t* buf = _in_buf.data();
    std::memmove(buf, buf + keep_from, _n - keep_from);
    _n -= keep_from;
    _b.pos -= keep_from;
    while (!_in_end && _n < _in_buf.size()) {
        const qint64 got = (*_source)(reinterpret_cast<char*>(buf + _n), static_cast<qint64>(_in_buf.size() - _n));
        if (got <= 0) _in_end = true;
        else _n += static_cast<std::size_t>(got);
    }
}

void Inflater::_start_output() {
    // A small stream whose size is known needs no more than its size, and a decode of which
    // only the first bytes are wanted no more than those and a longest match (a stream that
    // goes on grows the buffer in _make_room).
    std::size_t cap = WINDOW + OUT_CHUNK;
    if (_expected && *_expected >= 0 && *_expected < static_cast<qint64>(cap)) cap = static_cast<std::size_t>(*_expected);
    if (_limit && *_limit >= 0 && *_limit + MAX_MATCH < static_cast<qint64>(cap))
        cap = static_cast<std::size_t>(*_limit + MAX_MATCH);
    _buf.resize(cap + OUT_SLACK);
    _out = _buf.data();
    _cap = _buf.size();
    _set_soft_end();
}

void Inflater::_set_soft_end() {
    qint64 end = static_cast<qint64>(_cap - OUT_SLACK);
    // Decoding into place, the sink is handed each chunk while it is still in the cache.
    if (_direct) end = std::min(end, static_cast<qint64>(_flushed + OUT_CHUNK));
    // Past the expected size by more than a longest match: stop there and fail. Past the limit
    // by a longest match: the caller has what it wants.
    if (_expected) end = std::min(end, *_expected + MAX_MATCH - _base);
    if (_limit) end = std::min(end, *_limit + MAX_MATCH - _base);
    _soft_end = static_cast<std::size_t>(std::max<qint64>(end, 0));
}

bool Inflater::_flush() {
    if (_olen > _flushed && !_sink_done) {
        if (!_sink(reinterpret_cast<const char*>(_out + _flushed), static_cast<qint64>(_olen - _flushed)))
            _sink_done = true;
    }
    _flushed = _olen;
    return !_sink_done;
}

bool Inflater::_make_room() {
    const qint64 produced = _base + static_cast<qint64>(_olen);
    if (_expected && produced > *_expected + MAX_MATCH) size_mismatch(produced, *_expected);
    if (_limit && produced >= *_limit + MAX_MATCH) return false;
    if (_direct) {
        // The room ends a longest match and the slack past the expected size, which stops
        // decoding before it is reached.
        if (_olen > _cap - OUT_SLACK) size_mismatch(produced, _expected.value_or(0));
        if (_olen - _flushed >= OUT_CHUNK && !_flush()) return false;
    } else if (_olen > _buf.size() - OUT_SLACK) {
        if (!_flush()) return false;
        if (_buf.size() < WINDOW + OUT_CHUNK + OUT_SLACK) {
            // The size was known and small, yet the stream goes on: grow to the full buffer.
            _buf.resize(WINDOW + OUT_CHUNK + OUT_SLACK);
            _out = _buf.data();
            _cap = _buf.size();
        }
        if (_olen > WINDOW) {
            const std::size_t drop = _olen - WINDOW;
            std::memmove(_out, _out + drop, WINDOW);
            _olen = _flushed = WINDOW;
            _base += static_cast<qint64>(drop);
        }
    }
    _set_soft_end();
    return true;
}

bool Inflater::_stored_block() {
    _consume(_b.cnt & 7);
    _b.pos -= _b.cnt >> 3;  // whole bytes still buffered go back to the input
    _b.buf = 0;
    _b.cnt = 0;
    _top_up(4);
    std::size_t pos = _b.pos;
    if (pos > _n || _n - pos < 4) fail("truncated stored block");
    const unsigned ln = _in[pos] | _in[pos + 1] << 8;
    const unsigned nln = _in[pos + 2] | _in[pos + 3] << 8;
    if (ln != (0xFFFFu ^ nln)) fail("bad stored block length");
    _b.pos = pos + 4;
    // A block cut short gives the bytes present; everything after it reads as zero bits.
    std::size_t left = ln;
    while (left > 0) {
        _top_up(left);
        const std::size_t take = std::min(left, _n - std::min(_b.pos, _n));
        if (take == 0) break;
        if (_olen + take > _soft_end && !_make_room()) return false;
        std::memcpy(_out + _olen, _in + _b.pos, take);
        _olen += take;
        _b.pos += take;
        left -= take;
    }
    return true;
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
    // The hot state lives in locals: stores through the output pointer could alias members.
    const std::uint8_t* in = _in;
    std::size_t n = _n;
    // While the bit reader stays below this, a whole symbol's bytes are in the buffer.
    std::size_t in_soft_end = _in_end ? SIZE_MAX : n - IN_MARGIN;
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
            if (!_make_room()) return false;
            out = _out;
            olen = _olen;
            soft_end = _soft_end;
        }
        if (b.pos > in_soft_end) [[unlikely]] {
            sync();
            _read_more();
            b = _b;
            in = _in;
            n = _n;
            in_soft_end = _in_end ? SIZE_MAX : n - IN_MARGIN;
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
        // Once output has left the buffer, the whole window stays behind the output.
        if (dist > olen) [[unlikely]]
            fail("distance too far back");
        copy_match(out + olen, dist, length);
        olen += length;
    }
}

bool Inflater::run() {
    bool final = false;
    while (!final) {
        // A block header (a dynamic one takes up to about 300 bytes) is read from the buffer.
        _top_up(1024);
        _refill();
        final = _bits(1) != 0;
        const unsigned btype = _bits(3) >> 1;
        _consume(3);
        if (btype == 0) {
            if (!_stored_block()) return false;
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
        const qint64 produced = _base + static_cast<qint64>(_olen);
        if (_expected && produced > *_expected) size_mismatch(produced, *_expected);
        if (!whole || (_limit && produced >= *_limit)) {
            _flush();
            return false;
        }
    }
    const qint64 produced = _base + static_cast<qint64>(_olen);
    if (_expected && produced != *_expected) size_mismatch(produced, *_expected);
    return _flush();
}

}  // namespace

QByteArray inflate64(const QByteArray& data, std::optional<qint64> expected_size, std::optional<qint64> limit) {
    QByteArray out;
    if (expected_size && *expected_size >= 0) {
        const qint64 size = std::min<qint64>(*expected_size, qint64(data.size()) * 64 + (1 << 20));
        out.reserve(static_cast<qsizetype>(size));
        // Written once from start to end: page faults would cost more than the copy.
        platform::advise_huge_pages(out.data(), static_cast<std::size_t>(size));
    }
    const Sink sink = [&](const char* p, qint64 len) {
        out.append(p, static_cast<qsizetype>(len));
        return true;
    };
    if (!Inflater(data, sink, expected_size, limit).run() && limit) out.truncate(std::max<qint64>(*limit, 0));
    return out;
}

bool inflate64(const Source& source, const Sink& sink, std::optional<qint64> expected_size,
               std::optional<qint64> limit) {
    return Inflater(source, sink, expected_size, limit).run();
}

namespace detail {

[[noreturn]] void size_mismatch(qint64 got, qint64 expected) {
    throw Deflate64Error(QStringLiteral("size mismatch (%1 vs %2)").arg(QString::number(got), QString::number(expected)));
}

bool inflate64_into(const Source& source, const Sink& sink, qint64 expected_size, std::uint8_t* direct) {
    return Inflater(source, sink, expected_size, std::nullopt, direct).run();
}

}  // namespace detail

}  // namespace velmora::zip
