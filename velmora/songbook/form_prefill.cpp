/*
 * Makes a pre-filled sign-up link from a host's Google Forms link. The link is cleaned and
 * checked, the form's page is fetched, and the questions are read from the data inside it. The
 * questions' titles then decide which ones get the placeholder words SONG, ARTIST and NAME, and
 * the link is put together from the address that answered. Failures come back as a sentence for
 * the host with an empty link; mistakes in the form's wording are only added to the sentence.
 */
#include "velmora/base/errors.h"
#include "velmora/songbook/log.h"
#include "velmora/base/log.h"
#include "velmora/net/https.h"
#include "velmora/songbook/common.h"
#include "velmora/songbook/songbook.h"

#include <QUrl>

namespace velmora::songbook {

namespace {

// A hostile link must not fill memory: a form page is far smaller.
constexpr qint64 MAX_PAGE_BYTES = 8 * 1024 * 1024;
const QByteArray BROWSER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130 Safari/537.36";

// True for a title that reads like a link or button text and not like something to answer. It
// matches anywhere in the title, in any case; the host name is escaped so that its dots stand for
// themselves.
bool question_box(const QString& title) {
    static const QRegularExpression re = detail::unicode_re(
        QStringLiteral("tap here|click here|find your song|songbook|") + QRegularExpression::escape(QUrl(PAGE_BASE).host()),
        true);
    return re.match(title).hasMatch();
}

// Words that mark a question as the song's. The word borders keep "singer" from counting as
// "sing".
const QRegularExpression& re_song_words() {
    static const QRegularExpression re =
        detail::unicode_re(QStringLiteral("\\bsongs?\\b|\\btitle\\b|\\btune\\b|\\bsing\\b"), true);
    return re;
}
const QRegularExpression& re_name() {
    static const QRegularExpression re = detail::unicode_re(QStringLiteral("\\bname\\b"), true);
    return re;
}
// Narrower than re_artist_words: it tells whether the song question also asks for the artist,
// where "singer" or "by" would prove too little.
const QRegularExpression& re_artist_itself() {
    static const QRegularExpression re = detail::unicode_re(QStringLiteral("\\bartist\\b|\\bband\\b"), true);
    return re;
}
const QRegularExpression& re_song() {
    static const QRegularExpression re = detail::unicode_re(QStringLiteral("\\bsongs?\\b"), true);
    return re;
}
const QRegularExpression& re_artist_words() {
    static const QRegularExpression re =
        detail::unicode_re(QStringLiteral("\\bartist\\b|\\bsinger\\b|\\bband\\b|\\bby\\b"), true);
    return re;
}
const QRegularExpression& re_your_name() {
    static const QRegularExpression re = detail::unicode_re(QStringLiteral("\\byour name\\b"), true);
    return re;
}
const QRegularExpression& re_caps_song() {
    static const QRegularExpression re = detail::unicode_re(QStringLiteral("\\bSONG\\b"));
    return re;
}

bool matches(const QRegularExpression& re, const QString& s) { return re.match(s).hasMatch(); }

QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// The form data's faults of shape stop the reading; they are reported by this error.
[[noreturn]] void bad_shape(const char* what) { throw ValueError(QString::fromLatin1(what)); }

// Stops the reading with an error when the list is too short or is no list. The result refers into
// `v`, so `v` must outlive it.
const json::Json& at(const json::Json& v, std::size_t i, const char* what) {
    if (!v.is_array() || v.size() <= i) bad_shape(what);
    return v[i];
}

// A missing title gives an empty text; a title that is no string is shown as its JSON.
QString title_text(const json::Json& v) {
    if (v.is_string()) return json::to_qstring(v);
    if (!json::truthy(v)) return QString();
    return QString::fromStdString(json::dumps(v));
}

}  // namespace

// Gives the questions with the raw data text, which auto_prefill later searches for the songbook's
// address. The text is handed back even when it can't be parsed; it is empty when the page has no
// marker.
std::pair<QList<Question>, QString> _form_questions(const QString& html) {
    QList<Question> questions;
    const qsizetype marker = html.indexOf(QLatin1String("FB_PUBLIC_LOAD_DATA_"));
    if (marker < 0) return {questions, QString()};
    QString data_text;
    const qsizetype open = html.indexOf(QLatin1Char('['), marker);
    if (open >= 0) {
        // The data runs from the first "[" after the marker up to the end of its script.
        const qsizetype end = html.indexOf(QLatin1String(";</script>"), open);
        if (end > open) data_text = html.mid(open, end - open);
    }
    json::Json data;
    try {
        data = json::loads(data_text.toUtf8());
    } catch (const std::exception&) {
        return {questions, data_text};
    }
    try {
        // The items are at data[1][1]. In each item, [1] is the title, [3] the type and [4][0][0]
        // the entry id that the link needs.
        const json::Json& items = at(at(data, 1, "no form part"), 1, "no item list");
        if (json::truthy(items)) {
            if (!items.is_array()) bad_shape("the item list is not a list");
            for (const json::Json& item : items) {
                // Short items and other types are skipped quietly, while a wrong shape in an item
                // of type 0 or 1 ends the reading.
                if (!item.is_array() || item.size() < 5) continue;
                const json::Json& type = item[3];
                const bool text_type = type.is_number() && (type.get<double>() == 0.0 || type.get<double>() == 1.0);
                if (!text_type || !json::truthy(item[4])) continue;
                const json::Json& entry = at(at(item[4], 0, "no answer field"), 0, "no entry id");
                if (!entry.is_number()) bad_shape("the entry id is no number");
                Question q;
                // The number may have been parsed as a float or an integer; both end up as a whole
                // number, so the link gets no decimal point.
                q.entry_id = entry.is_number_float() ? static_cast<qint64>(entry.get<double>()) : entry.get<qint64>();
                q.title = title_text(item[1]);
                q.type = static_cast<int>(type.get<double>());
                questions.push_back(q);
            }
        }
    } catch (const std::exception&) {
        // Questions read before the fault are kept and still returned.
        log::exception(lcSongbook(), QStringLiteral("read form questions"));
    }
    return {questions, data_text};
}

// Gives at most one message per question, with blank lines between them, or an empty text. The
// SONG test minds capitals, so "Song" is fine and "SONG" is reported.
QString form_mistakes(const QList<Question>& questions) {
    QStringList messages;
    for (const Question& q : questions) {
        if (question_box(q.title))
            messages << quoted(q.title) +
                            QStringLiteral(" is a question box, so singers see an empty box instead of a link. Delete "
                                           "that question, and put the words in the form's description with the link "
                                           "button instead.");
        else if (matches(re_caps_song(), q.title))
            messages << QStringLiteral("Your question is named ") + quoted(q.title) +
                            QStringLiteral(". SONG only goes in the pre-fill page, not in the question itself - rename "
                                           "it back to something singers understand, like \"Your Name - Song - Artist\".");
    }
    return messages.join(QStringLiteral("\n\n"));
}

// Returns entry ids with their placeholder words, and a sentence. An empty map means no song
// question was found, and the sentence then says how to fix that. For "Song", "Artist" and "Your
// Name" the words are SONG, ARTIST and NAME.
std::pair<PrefillMap, QString> pick_prefill(const QList<Question>& questions) {
    QList<Question> usable;
    for (const Question& q : questions)
        if (!question_box(q.title)) usable << q;
    QList<Question> candidates;
    for (const Question& q : usable)
        if (matches(re_song_words(), q.title)) candidates << q;
    // A form with a single usable question needs no song word: that question must be the one.
    if (candidates.isEmpty() && usable.size() == 1) candidates << usable.first();
    if (candidates.isEmpty())
        return {PrefillMap(),
                QStringLiteral("Host couldn't tell which question is for the song. Name your song question with the word "
                               "\"Song\" (like \"Your Name - Song - Artist\"), or make the link by hand.")};

    const Question song = candidates.first();
    // When one box takes both song and name, its text ends in "Name: " so that singers type theirs
    // behind it, and no other question is filled.
    const bool takes_name = matches(re_name(), song.title) || usable.size() == 1;
    PrefillMap map{{song.entry_id, takes_name ? QStringLiteral("SONG - Name: ") : QStringLiteral("SONG")}};
    QStringList used{quoted(song.title.isEmpty() ? QStringLiteral("your only question") : song.title)};
    if (!takes_name) {
        const bool asks_artist = matches(re_artist_itself(), song.title);
        bool have_artist = false, have_name = false;
        for (const Question& q : usable) {
            // Further questions about songs, such as one for a second song, stay empty.
            if (q.entry_id == song.entry_id || matches(re_song(), q.title)) continue;
            QString word;
            // ARTIST and NAME are each given once, to the first question that fits. "Your name
            // (singer)" holds an artist word but asks for the name, so the re_your_name test sends
            // it on to NAME.
            if (!asks_artist && !have_artist && matches(re_artist_words(), q.title) && !matches(re_your_name(), q.title)) {
                word = QStringLiteral("ARTIST");
                have_artist = true;
            } else if (!have_name && matches(re_name(), q.title)) {
                word = QStringLiteral("NAME");
                have_name = true;
            }
            if (word.isEmpty()) continue;
            map.append({q.entry_id, word});
            used << quoted(q.title);
        }
    }
    return {map, QStringLiteral("Host used ") + used.join(QStringLiteral(" and ")) + QLatin1Char('.')};
}

// An empty link in the result means failure, and the sentence tells why. The last value says
// whether the form already mentions the songbook's page; it is absent on failure or without a
// slug.
PrefillResult auto_prefill(const QString& url, const QString& slug, double timeout) {
    const QString link = clean_form_url(url);
    const QString problem = form_problem(link);
    if (link.isEmpty() || !problem.isEmpty())
        return {QString(), problem.isEmpty() ? QStringLiteral("Paste your form's link first.") : problem, std::nullopt};

    // The page is fetched without query and fragment, so answers already filled into the pasted
    // link are left out.
    QUrl page(link, QUrl::StrictMode);
    page.setQuery(QString());
    page.setFragment(QString());

    QUrl final_url;
    QString body;
    try {
        if (!page.isValid()) throw ValueError(QStringLiteral("the link is not a valid address"));
        net::Request req;
        req.url = page;
        req.headers = {{"User-Agent", BROWSER_AGENT}};
        std::unique_ptr<net::Response> resp = net::urlopen(req, timeout);
        QByteArray data;
        while (true) {
            // Asks for one byte more than the limit, so a page of exactly 8 MiB passes and a
            // longer one is caught. The size asked for never falls to zero, so an empty piece
            // means the end of the page.
            QByteArray piece = resp->read(MAX_PAGE_BYTES + 1 - data.size());
            if (piece.isEmpty()) break;
            data += piece;
            if (data.size() > MAX_PAGE_BYTES) throw ValueError(QStringLiteral("the page is larger than 8 MiB"));
        }
        // The new link's path is taken from here, because a pasted short link doesn't hold the
        // form's own path.
        final_url = resp->url();
        resp->close();
        body = QString::fromUtf8(data);
    } catch (const std::exception& e) {
        log::warning(lcSongbook(),
                     QStringLiteral("auto prefill: couldn't open the form: %1").arg(log::plain(QString::fromUtf8(e.what()))));
        return {QString(),
                QStringLiteral("Host couldn't open your form. Check the internet connection and that the link is right."),
                std::nullopt};
    }

    const QString final_text = final_url.toString(QUrl::FullyEncoded);
    // Has to come before the questions are read: a sign-in page has none, and the host would get
    // the general message instead of the real cause.
    if (final_text.contains(SIGNIN_HOST) || final_text.contains(QLatin1String("ServiceLogin")))
        return {QString(),
                QStringLiteral("Your form asks people to sign in to Google, so singers can't use it either. In Google Forms "
                               "open Settings > Responses and turn off \"Limit to 1 response\" and \"Collect email "
                               "addresses: Verified\", then try again."),
                std::nullopt};

    const auto [questions, data_text] = _form_questions(body);
    if (questions.isEmpty()) {
        // Tested only when no question was found, so a working form whose text happens to hold
        // these words isn't taken for a closed one.
        if (final_text.contains(QLatin1String("closedform")) || body.toLower().contains(QLatin1String("no longer accepting")))
            return {QString(),
                    QStringLiteral("Your form is set to not accept responses. In Google Forms, open Responses and turn "
                                   "\"Accepting responses\" on, then try again."),
                    std::nullopt};
        return {QString(),
                QStringLiteral("Host couldn't read the questions in that form. Make sure it's your sign-up form's link "
                               "(the one singers use), then try again."),
                std::nullopt};
    }

    const auto [map, picked] = pick_prefill(questions);
    if (map.isEmpty()) return {QString(), picked, std::nullopt};
    // A copy, because the form's mistakes are added to it; they don't stop the link from being
    // made.
    QString sentence = picked;
    const QString mistakes = form_mistakes(questions);
    if (!mistakes.isEmpty()) sentence += QStringLiteral("\n\n") + mistakes;

    static const QRegularExpression account = detail::unicode_re(QStringLiteral("/u/\\d+"));
    static const QRegularExpression end_page = detail::unicode_re(QStringLiteral("/(formResponse|closedform|prefill)\\z"));
    // "/forms/u/0/d/e/abc/formResponse" becomes "/forms/d/e/abc/viewform": the account number and
    // the kind of page must not end up in a link for singers.
    QString path = final_url.path(QUrl::FullyEncoded);
    path.remove(account);
    path.replace(end_page, QStringLiteral("/viewform"));

    QStringList params{QStringLiteral("usp=pp_url")};
    // "SONG - Name: " is written as "SONG%20-%20Name%3A%20", which keeps the blank at its end.
    for (const auto& [entry, word] : map)
        params << QStringLiteral("entry.%1=").arg(entry) + QString::fromLatin1(QUrl::toPercentEncoding(word, "/"));
    const QString made = QStringLiteral("https://") + FORM_HOST() + path + QLatin1Char('?') + params.join(QLatin1Char('&'));

    std::optional<bool> linked;
    if (!slug.isEmpty()) {
        const QString page_text = PAGE_BASE.mid(PAGE_BASE.indexOf(QLatin1String("//")) + 2) + slug;
        linked = data_text.toLower().contains(page_text.toLower());
    }
    return {made, sentence, linked};
}

}  // namespace velmora::songbook
