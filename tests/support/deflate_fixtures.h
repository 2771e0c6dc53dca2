#pragma once
// Fixtures for the Deflate64 decoder and zip member reading: content generators, zips made by
// the real 7z, hand-built zip files, and a bit writer for hand-made Deflate64 streams.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::test {

// Deterministic content: word-salad text, a CD+G-like packet stream (24-byte packets, most of
// them empty), and random bytes.
QByteArray make_text(qsizetype size, std::uint32_t seed = 1);
QByteArray make_cdg_like(qsizetype packets, std::uint32_t seed = 2);
QByteArray make_random(qsizetype size, std::uint32_t seed = 3);

// Writes `content` to dir/name and zips it with `7z a -tzip -mm=Deflate64` (plus `extra_args`)
// into dir/name.zip; returns the zip's path ("" when 7z failed).
QString make_7z_zip(const QString& dir, const QString& name, const QByteArray& content,
                    const QStringList& extra_args = {});

// One member of a hand-built zip: `data` is written as the member's compressed bytes.
struct ZipMember {
    QByteArray name = "member.bin";
    int method = 9;
    std::uint16_t flags = 0;
    QByteArray data;
    std::uint32_t crc = 0;
    std::uint32_t size = 0;  // uncompressed size
    QByteArray local_extra;
    QByteArray central_extra;
    std::optional<std::uint32_t> central_offset;  // replaces the true local header offset
    QByteArray local_signature = QByteArray("PK\x03\x04", 4);
};
// The zip CRC-32 of some bytes.
std::uint32_t crc32_of(const QByteArray& data);
// A member whose data is `stream`, a raw Deflate64 stream of `content`.
ZipMember deflate64_member(const QByteArray& stream, const QByteArray& content);
// Writes a zip of the members to `path`, returns `path`.
QString write_zip(const QString& path, const std::vector<ZipMember>& members);

// Writes a raw Deflate64 stream bit by bit, first bit = bit 0 of the first byte.
class BitWriter {
public:
    BitWriter& bits(std::uint32_t value, int count);  // least significant bit first
    BitWriter& code(std::uint32_t code, int length);  // a Huffman code, most significant bit first
    // Block header: final bit and type (0 stored, 1 fixed, 2 dynamic, 3 invalid).
    BitWriter& header(bool final, int type);
    // Fixed-code symbols: a literal/length symbol (0-287), a distance code (0-31).
    BitWriter& fixed_symbol(int symbol);
    BitWriter& fixed_distance(int code);
    BitWriter& literal(std::uint8_t byte) { return fixed_symbol(byte); }
    BitWriter& literals(const QByteArray& bytes);
    BitWriter& end_of_block() { return fixed_symbol(256); }
    // A match in a fixed block; length 259 and above (and any length when `use_285`) goes out
    // as symbol 285 with 16 extra bits.
    BitWriter& match(int length, int distance, bool use_285 = false);
    // A whole stored block (pads to a byte boundary first).
    BitWriter& stored(bool final, const QByteArray& bytes);
    BitWriter& align();
    QByteArray finish();

private:
    QByteArray _bytes;
    std::uint64_t _acc = 0;
    int _n = 0;
};

}  // namespace velmora::test
