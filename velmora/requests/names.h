#pragma once
// Singer names as people type them into the sign-up sheet or the inbox: the tidy form that is
// shown and stored, the singer of tonight's rotation a typed name means (other capitals or a
// small typo), and the names of a duet signed up together ("Sam & Susan").
//
// Pure functions over their arguments and one constant pattern: any thread may call them.

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace velmora::requests {

// The longest name kept, in characters.
inline constexpr int NAME_MAX_CHARS = 40;

// White space tidied, trailing dots and ellipses removed, " -,:;" trimmed at both ends, then
// cut to NAME_MAX_CHARS characters.
QString tidy_name(const QString& n);

// The name of tonight's singer that `name` means, as the rotation writes it; `name` unchanged
// when none is close enough; "" for an empty name.
QString closest_singer(const QString& name, const QStringList& singer_names);

// closest_singer over one list of names, prepared once for many look-ups (a list of requests
// against tonight's names). Names that cannot reach the threshold on their length or letters
// are passed over without the full comparison; the answers are closest_singer's.
class ClosestSinger {
public:
    explicit ClosestSinger(const QStringList& singer_names);
    QString find(const QString& name) const;

private:
    struct Name {
        QString folded;
        QString shown;
        std::u32string letters;  // the folded name's code points, sorted
    };
    // In the order of their folded names (code-unit order), one per folded name (the last given).
    std::vector<Name> _names;
};

// The two to four names of a duet sign-up, in typed order; empty when it is not one.
QStringList duet_names(const QString& name);

}  // namespace velmora::requests
