/*
 * Builds search addresses by adding a form-encoded query to fixed prefixes; artist and title are
 * joined first and encoded as one text.
 */
#include "velmora/song_maker/links.h"

#include <QUrl>

namespace velmora::song_maker {

namespace {

const QString ITUNES_SEARCH = QStringLiteral("https://music.apple.com/us/search?term=");
const QString AMAZON_SEARCH = QStringLiteral("https://www.amazon.com/s?k=");
const QString BANDCAMP_SEARCH = QStringLiteral("https://bandcamp.com/search?q=");
const QString WEB_SEARCH = QStringLiteral("https://www.google.com/search?q=");

}  // namespace

QString form_encode(const QString& text) {
    // A plus sign or percent sign in the text is already escaped when blanks are swapped, so "A+B
    // C" becomes "A%2BB+C" and the two stay distinct.
    return QString::fromLatin1(QUrl::toPercentEncoding(text)).replace(QStringLiteral("%20"), QStringLiteral("+"));
}

QList<QPair<QString, QString>> store_links(const QString& artist, const QString& title) {
    // Trimming drops the joining blank when one part is empty: no artist and "Hello" gives
    // "Hello", not "+Hello".
    const QString q = form_encode((artist + QLatin1Char(' ') + title).trimmed());
    return {
        {QStringLiteral("iTunes"), ITUNES_SEARCH + q},
        {QStringLiteral("Amazon"), AMAZON_SEARCH + q + QStringLiteral("&i=digital-music")},
        {QStringLiteral("Bandcamp"), BANDCAMP_SEARCH + q},
    };
}

QString lyrics_link(const QString& artist, const QString& title) {
    return WEB_SEARCH + form_encode(artist + QLatin1Char(' ') + title + QStringLiteral(" lyrics"));
}

}  // namespace velmora::song_maker
