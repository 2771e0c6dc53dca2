/*
 * Supplies the pattern for leading track numbers and five search helpers that only pass their
 * arguments on. VELMORA_BGM_SEARCH_FALLBACK picks the target of all five together when the code is
 * compiled, so nothing switches at run time. The calls name their namespace because the bare name
 * would call the forwarding function itself.
 */
#include "velmora/ui/bgm_window/module.h"

#include "velmora/base/fold.h"
#include "velmora/library/fits.h"
#include "velmora/library/nicknames.h"

namespace velmora::ui::bgm_window {

const QRegularExpression& TRACKNO() {
    // Built on the first call and shared afterwards. "07. Song" matches up to the blank, while
    // "1999 Song" does not match, since at most three digits must be followed by a separator or a
    // blank.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(?:track\s*)?\d{1,3}(?:\s*[-._)]\s*|\s+)(?=\S))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

namespace fallback {

const QHash<QString, QString>& NICKNAMES() {
    static const QHash<QString, QString> none;
    return none;
}

QString normalize_text(const QString& s) {
    const QString low = s.toLower();
    QString out;
    out.reserve(low.size());
    // Remembers a break until the next kept character, so no blank appears at either end: " Don't
    // Stop!" gives "don t stop".
    bool gap = false;
    for (const QChar c : low) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z')) {
            if (gap && !out.isEmpty()) out += QLatin1Char(' ');
            gap = false;
            out += c;
        } else {
            gap = true;
        }
    }
    return out;
}

QString _initials(const QString&) { return {}; }
bool _abbr_of(const QString&, const QString&) { return false; }
bool _near(const QString&, const QString&, int) { return false; }

}  // namespace fallback

#ifdef VELMORA_BGM_SEARCH_FALLBACK
const QHash<QString, QString>& NICKNAMES() { return fallback::NICKNAMES(); }
QString normalize_text(const QString& s) { return fallback::normalize_text(s); }
QString _initials(const QString& text) { return fallback::_initials(text); }
bool _abbr_of(const QString& w, const QString& tok) { return fallback::_abbr_of(w, tok); }
bool _near(const QString& a, const QString& b, int most) { return fallback::_near(a, b, most); }
#else
const QHash<QString, QString>& NICKNAMES() { return library::NICKNAMES(); }
QString normalize_text(const QString& s) { return text::normalize_text(s); }
QString _initials(const QString& text) { return library::_initials(text); }
bool _abbr_of(const QString& w, const QString& tok) { return library::_abbr_of(w, tok); }
bool _near(const QString& a, const QString& b, int most) { return library::_near(a, b, most); }
#endif

}  // namespace velmora::ui::bgm_window

#include "moc_module.cpp"
