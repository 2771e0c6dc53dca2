/*
 * Produces input for decompression and zip tests: seeded content, archives packed by an external
 * 7z, and streams or zip files put together field by field. In the hand-made path a BitWriter
 * builds a compressed stream, deflate64_member pairs it with the size and checksum of the plain
 * content, and write_zip lays the members out. Nothing checks that these parts agree, so a test
 * can set fields that contradict the data. The generators draw from a seeded engine, so adding or
 * reordering draws changes the content.
 */
#include "tests/support/deflate_fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <zlib.h>

#include <array>
#include <random>

#include "tests/support/profile.h"
#include "velmora/zip/deflate64_tables.h"

namespace velmora::test {

QByteArray make_text(qsizetype size, std::uint32_t seed) {
    static const std::array<const char*, 48> words = {
        "the", "night", "singer", "stage", "song", "and", "a", "of", "to", "microphone", "key",
        "tempo", "queue", "rotation", "karaoke", "lights", "crowd", "chorus", "verse", "bridge",
        "track", "disc", "host", "show", "is", "was", "in", "on", "with", "for", "her", "his",
        "their", "loud", "soft", "bright", "slow", "fast", "again", "once", "never", "always",
        "dance", "sing", "wait", "turn", "next", "last"};
    std::mt19937 rng(seed);
    // Small indexes come up most, so early words repeat often; the modulo folds rare large draws
    // back into the list.
    std::geometric_distribution<int> pick(0.12);
    QByteArray out;
    out.reserve(size + 32);
    int in_sentence = 0;
    while (out.size() < size) {
        const char* w = words[static_cast<std::size_t>(pick(rng)) % words.size()];
        QByteArray word(w);
        if (in_sentence == 0) word[0] = static_cast<char>(word[0] - 32);
        out += word;
        // The limit is drawn anew after each word: the 7th word ends a sentence when the draw is
        // 0, and the 16th always does, since 16 > 6 + 9.
        if (++in_sentence > 6 + static_cast<int>(rng() % 10)) {
            out += (rng() % 5 == 0) ? ".\n" : ". ";
            in_sentence = 0;
        } else {
            out += ' ';
        }
    }
    out.truncate(size);
    return out;
}

QByteArray make_cdg_like(qsizetype packets, std::uint32_t seed) {
    std::mt19937 rng(seed);
    QByteArray out(packets * 24, '\0');
    for (qsizetype p = 0; p < packets; ++p) {
        // Draws 0 to 5 skip, so about six packets in ten keep their zero fill.
        if (rng() % 10 < 6) continue;  // an empty packet
        char* pk = out.data() + p * 24;
        pk[0] = 0x09;                                  // graphics mode
        pk[1] = static_cast<char>(rng() % 4 == 0 ? 1 : 6);  // memory preset / tile block
        pk[4] = static_cast<char>(rng() % 16);         // colours
        pk[5] = static_cast<char>(rng() % 16);
        pk[6] = static_cast<char>(rng() % 18);         // row, column
        pk[7] = static_cast<char>(rng() % 50);
        const std::uint32_t shape = rng() % 8;
        // Eight possible shapes mean that 12-byte patterns repeat; the mask keeps six bits. Shape
        // 1 starts with 7 * 0x15 = 147, which leaves 19.
        for (int i = 0; i < 12; ++i) pk[8 + i] = static_cast<char>(((shape * 7 + static_cast<std::uint32_t>(i)) * 0x15) & 0x3F);
    }
    return out;
}

QByteArray make_random(qsizetype size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (auto& c : out) c = static_cast<char>(rng());
    return out;
}

QString make_7z_zip(const QString& dir, const QString& name, const QByteArray& content,
                    const QStringList& extra_args) {
    QFile f(QDir(dir).filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) return {};
    f.close();
    const QString zip = QDir(dir).filePath(name + QStringLiteral(".zip"));
    // The 7z command "a" adds to an archive that is already there, so an old one would keep its
    // members.
    QFile::remove(zip);
    QProcess p;
    p.setWorkingDirectory(dir);
    QStringList args{QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mm=Deflate64"),
                     QStringLiteral("-bd"), QStringLiteral("-y")};
    args += extra_args;
    args << zip << name;
    p.start(QStringLiteral("7z"), args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return zip;
}

std::uint32_t crc32_of(const QByteArray& data) {
    return static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(data.constData()), static_cast<z_size_t>(data.size())));
}

ZipMember deflate64_member(const QByteArray& stream, const QByteArray& content) {
    ZipMember m;
    m.data = stream;
    m.crc = crc32_of(content);
    m.size = static_cast<std::uint32_t>(content.size());
    return m;
}

namespace {

// Zip fields are little-endian: 0x5021 goes out as 21 50. Bits above the low 16 are dropped.
void put16(QByteArray& b, std::uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}
void put32(QByteArray& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

}  // namespace

QString write_zip(const QString& path, const std::vector<ZipMember>& members) {
    QByteArray file, central;
    for (const auto& m : members) {
        // Taken before the signature is added, so it points at the start of this member's local
        // header.
        const auto offset = static_cast<std::uint32_t>(file.size());
        file += m.local_signature;
        put16(file, 20);
        put16(file, m.flags);
        put16(file, static_cast<std::uint32_t>(m.method));
        put16(file, 0);       // time
        put16(file, 0x5021);  // date
        put32(file, m.crc);
        put32(file, static_cast<std::uint32_t>(m.data.size()));
        put32(file, m.size);
        put16(file, static_cast<std::uint32_t>(m.name.size()));
        put16(file, static_cast<std::uint32_t>(m.local_extra.size()));
        file += m.name + m.local_extra + m.data;

        central += QByteArray("PK\x01\x02", 4);
        put16(central, 20);
        put16(central, 20);
        put16(central, m.flags);
        put16(central, static_cast<std::uint32_t>(m.method));
        put16(central, 0);
        put16(central, 0x5021);
        put32(central, m.crc);
        put32(central, static_cast<std::uint32_t>(m.data.size()));
        put32(central, m.size);
        put16(central, static_cast<std::uint32_t>(m.name.size()));
        put16(central, static_cast<std::uint32_t>(m.central_extra.size()));
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, 0);  // external attributes
        put32(central, m.central_offset.value_or(offset));
        central += m.name + m.central_extra;
    }
    // Measured before the directory is appended; the end record needs its start as well as its
    // length.
    const auto cd_offset = static_cast<std::uint32_t>(file.size());
    file += central;
    file += QByteArray("PK\x05\x06", 4);
    put16(file, 0);
    put16(file, 0);
    put16(file, static_cast<std::uint32_t>(members.size()));
    put16(file, static_cast<std::uint32_t>(members.size()));
    put32(file, static_cast<std::uint32_t>(central.size()));
    put32(file, cd_offset);
    put16(file, 0);
    return write_file(path, file);
}

// ---- BitWriter ---------------------------------------------------------------------------

BitWriter& BitWriter::bits(std::uint32_t value, int count) {
    // _n is back between 0 and 7 after each step, because a full byte moves to _bytes at once. On
    // an empty writer, bits(5, 3) sets bits 0 and 2 and leaves _acc at 5.
    for (int i = 0; i < count; ++i) {
        _acc |= static_cast<std::uint64_t>((value >> i) & 1u) << _n;
        if (++_n == 8) {
            _bytes += static_cast<char>(_acc);
            _acc = 0;
            _n = 0;
        }
    }
    return *this;
}

BitWriter& BitWriter::code(std::uint32_t c, int length) {
    // Deflate packs Huffman codes from the top bit down, the reverse of its other fields, so the
    // bits go one at a time from the highest.
    for (int i = length - 1; i >= 0; --i) bits((c >> i) & 1u, 1);
    return *this;
}

BitWriter& BitWriter::header(bool final, int type) { return bits(final ? 1 : 0, 1).bits(static_cast<std::uint32_t>(type), 2); }

BitWriter& BitWriter::fixed_symbol(int s) {
    const auto u = static_cast<std::uint32_t>(s);
    // The fixed code of Deflate has four ranges. Literal 'A' (65) becomes 0x30 + 65 = 0x71 in 8
    // bits, and end of block (256) becomes seven zero bits.
    if (s < 144) return code(0x30 + u, 8);
    if (s < 256) return code(0x190 + u - 144, 9);
    if (s < 280) return code(u - 256, 7);
    return code(0xC0 + u - 280, 8);
}

BitWriter& BitWriter::fixed_distance(int c) { return code(static_cast<std::uint32_t>(c), 5); }

BitWriter& BitWriter::literals(const QByteArray& bytes) {
    for (char c : bytes) literal(static_cast<std::uint8_t>(c));
    return *this;
}

BitWriter& BitWriter::match(int length, int distance, bool use_285) {
    using namespace velmora::zip::detail;
    // Index 28 is symbol 285. The search below starts at 27 because the base of 285 in Deflate64
    // is 3, out of order with the rising bases before it. Length 258 therefore goes out as 284,
    // and length 300 as 285 with 297 in the extra bits.
    int sym = 28;
    if (!use_285 && length <= 258) {
        for (int i = 27; i >= 0; --i)
            if (LEN_BASE[i] <= length) {
                sym = i;
                break;
            }
    }
    fixed_symbol(257 + sym);
    bits(static_cast<std::uint32_t>(length - LEN_BASE[sym]), LEN_EXTRA[sym]);
    // Walks down to the largest base not above the distance, which must be at least 1 for the walk
    // to end inside the table. Distance 6 gives code 4, base 5, with extra value 1.
    int dc = 31;
    while (DIST_BASE[dc] > distance) --dc;
    fixed_distance(dc);
    return bits(static_cast<std::uint32_t>(distance - DIST_BASE[dc]), DIST_EXTRA[dc]);
}

BitWriter& BitWriter::stored(bool final, const QByteArray& bytes) {
    header(final, 0).align();
    // The length field has 16 bits, so a block holds at most 65535 bytes; its complement follows.
    // Three bytes give 03 00 FC FF.
    const auto len = static_cast<std::uint32_t>(bytes.size());
    bits(len, 16).bits(len ^ 0xFFFFu, 16);
    for (char c : bytes) bits(static_cast<std::uint8_t>(c), 8);
    return *this;
}

BitWriter& BitWriter::align() {
    // On a byte boundary nothing is added; otherwise zeros fill the byte, which makes bits() move
    // it out.
    if (_n > 0) bits(0, 8 - _n);
    return *this;
}

QByteArray BitWriter::finish() {
    align();
    return _bytes;
}

}  // namespace velmora::test
