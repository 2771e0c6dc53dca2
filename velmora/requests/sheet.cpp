/*
 * Turns the text of a sign-up sheet into request rows and tidies what singers typed. parse_sheet
 * reads the first record as headers, asks _kind for the role of each column, and copies the cells
 * into the field that slot_of gives for that role. parse_ts and clean are separate steps that a
 * caller applies to single values: parse_sheet runs neither, so a row holds the time stamp and the
 * song as they were typed, apart from trimming and hold_field. The compiled patterns are kept per
 * thread and reused between calls.
 */
#include "velmora/requests/sheet.h"

#include "velmora/base/csv.h"
#include "velmora/db/value_caps.h"

#include <QRegularExpression>

#include <array>
#include <vector>

namespace velmora::requests {

namespace {

// Makes \w, \b, \s and \d follow Unicode, so an accented letter counts as part of a word and a
// no-break space as a blank.
constexpr QRegularExpression::PatternOptions UNICODE = QRegularExpression::UseUnicodePropertiesOption;

// Case-sensitive substring test: _kind lowers the header first, and the words passed in must be
// lower case too.
bool contains_any(const QString& s, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (s.contains(QLatin1String(w))) return true;
    }
    return false;
}

// Maps a role key to the field that holds it; the keys must match what _kind returns. Null for an
// unknown key, so callers test the pointer.
QString* slot_of(SignupRow& row, QStringView key) {
    if (key == u"ts") return &row.ts;
    if (key == u"name") return &row.name;
    if (key == u"title") return &row.title;
    if (key == u"artist") return &row.artist;
    if (key == u"song") return &row.song;
    if (key == u"combined") return &row.combined;
    if (key == u"note") return &row.note;
    return nullptr;
}

}  // namespace

QString SignupRow::get(QStringView key) const {
    // The cast only lets slot_of be shared; the field is read here and not changed.
    QString* slot = slot_of(const_cast<SignupRow&>(*this), key);
    return slot ? *slot : QString();
}

// The first matching test wins, so their order decides mixed headers. "Any notes on the song?" is
// a note, not a title, because notes are tested before songs.
QString _kind(const QString& header) {
    const QString h = header.trimmed().toLower();
    if (h.isEmpty() || h.startsWith(QLatin1String("column "))) return {};
    // Payment columns are left out before the name test; otherwise a header asking for a payment
    // name would be taken for the singer's name.
    if (contains_any(h, {"tip", "venmo", "cash"})) return {};
    if (h == QLatin1String("timestamp")) return QStringLiteral("ts");
    if (contains_any(h, {"anything else", "note", "comment"})) return QStringLiteral("note");
    const bool name = h.contains(QLatin1String("name"));
    const bool song = contains_any(h, {"song", "title"});
    const bool artist = h.contains(QLatin1String("artist"));
    // One column asking for both singer and song, such as "Your name and song", gives "combined";
    // this must come before the single roles below.
    if (name && (song || artist)) return QStringLiteral("combined");
    if (name) return QStringLiteral("name");
    if (song && artist) return QStringLiteral("song");
    if (song) return QStringLiteral("title");
    if (artist) return QStringLiteral("artist");
    return {};
}

QList<SignupRow> parse_sheet(const QString& text) {
    const QList<QStringList> records = csv::read(text);
    QList<SignupRow> rows;
    if (records.isEmpty()) return rows;
    QStringList roles;
    for (const QString& header : records.front()) roles << _kind(header);
    for (qsizetype r = 1; r < records.size(); ++r) {
        const QStringList& cells = records[r];
        SignupRow row;
        // Records may be shorter or longer than the header: missing cells stay empty and cells
        // beyond the last header are ignored.
        const qsizetype width = std::min(cells.size(), roles.size());
        for (qsizetype c = 0; c < width; ++c) {
            if (roles[c].isEmpty()) continue;
            // A cell is held as the show's tables take a field from outside.
            const QString cell = db::hold_field(cells[c].trimmed());
            QString* slot = slot_of(row, roles[c]);
            // When two columns share a role, the first filled one from the left wins. With two
            // title columns holding "" and "Creep", the title becomes "Creep".
            if (slot && !cell.isEmpty() && slot->isEmpty()) *slot = cell;
        }
        // A row with only a time stamp or a note asks for nothing and is dropped.
        if (!row.name.isEmpty() || !row.title.isEmpty() || !row.artist.isEmpty() || !row.song.isEmpty() ||
            !row.combined.isEmpty()) {
            rows << row;
        }
    }
    return rows;
}

std::optional<QDateTime> parse_ts(const QString& s) {
    // Field order of each form: indexes of year, month, day in the captures, and whether it
    // carries seconds.
    struct Form {
        // Uses [0-9] rather than \d, so only ASCII digits match even with the Unicode option.
        const char* pattern;
        int year, month, day;
        bool seconds;
    };
    // Order matters: month first is tried before day first. "3/4/2024 19:05:00" is 4 March, while
    // "25/12/2024 19:05:00" has no month 25, falls through to the second form and becomes 25
    // December.
    static const std::array<Form, 4> forms = {{
        {R"(^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})\s+([0-9]{1,2}):([0-9]{1,2}):([0-9]{1,2})$)", 3, 1, 2, true},
        {R"(^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})\s+([0-9]{1,2}):([0-9]{1,2}):([0-9]{1,2})$)", 3, 2, 1, true},
        {R"(^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})\s+([0-9]{1,2}):([0-9]{1,2}):([0-9]{1,2})$)", 1, 2, 3, true},
        {R"(^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})\s+([0-9]{1,2}):([0-9]{1,2})$)", 3, 1, 2, false},
    }};
    // Built in the order of forms, because the loop below pairs the two by index.
    thread_local const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> v;
        for (const Form& f : forms) v.emplace_back(QString::fromLatin1(f.pattern), UNICODE);
        return v;
    }();
    const QString t = s.trimmed();
    for (size_t i = 0; i < forms.size(); ++i) {
        const QRegularExpressionMatch m = patterns[i].match(t);
        if (!m.hasMatch()) continue;
        const Form& f = forms[i];
        const QDate date(m.captured(f.year).toInt(), m.captured(f.month).toInt(), m.captured(f.day).toInt());
        const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), se = f.seconds ? m.captured(6).toInt() : 0;
        // The patterns check only digit counts, so "2024-02-30 10:00:00" matches and is refused
        // here; moving on instead of returning lets a later form try the same text.
        if (!date.isValid() || h > 23 || mi > 59 || se > 59) continue;
        return QDateTime(date, QTime(h, mi, se));
    }
    return std::nullopt;
}

// Order matters: the longer phrases stand before the bare "lyrics" pattern, which would otherwise
// take its word first and leave "with" behind.
const QStringList& _JUNK() {
    static const QStringList junk = {
        QStringLiteral(R"(\b\w+\.(?:cc|com|net|org|mp3|mp4|mkv|zip|cdg)\b)"),
        QStringLiteral(R"(\bw\s*/\s*lyrics\b)"),
        QStringLiteral(R"(\bwlyrics\b)"),
        QStringLiteral(R"(\bwith lyrics\b)"),
        QStringLiteral(R"(\blyrics?\b)"),
        QStringLiteral(R"(\bkaraoke\b)"),
        QStringLiteral(R"(\binstrumental\b)"),
        QStringLiteral(R"(\bofficial( music)? video\b)"),
        QStringLiteral(R"(\bv?(?:480|720|1080)p\b)"),
        QStringLiteral(R"(\bhd\b)"),
        QStringLiteral(R"(\b[a-z]{2,5}\s?\d{3,6}(?:\s*-?\s*\d{1,2})?\b)"),
    };
    return junk;
}

QString clean(const QString& text) {
    thread_local const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> v;
        for (const QString& p : _JUNK()) v.emplace_back(p, UNICODE | QRegularExpression::CaseInsensitiveOption);
        return v;
    }();
    thread_local const QRegularExpression blanks(QStringLiteral(R"(\s+)"), UNICODE);
    QString s = text;
    // Underscores go first, since they count as word characters: in "creep_karaoke" there is no \b
    // before "karaoke", so the pattern would miss it. Curly quotes become straight ones.
    s.replace(u'_', u' ').replace(QChar(0x2019), u'\'').replace(QChar(0x201C), u'"').replace(QChar(0x201D), u'"');
    // Each match becomes a blank so that its neighbours don't run together; the split and join
    // below then squeeze the blanks. "Fade_To_Black karaoke SC8125-04" ends as "Fade To Black".
    for (const QRegularExpression& re : patterns) s.replace(re, QStringLiteral(" "));
    return s.split(blanks, Qt::SkipEmptyParts).join(u' ');
}

}  // namespace velmora::requests
