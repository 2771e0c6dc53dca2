#include "velmora/marquee/helper.h"

namespace velmora::marquee {

int run_helper(const QStringList& args) {
    qsizetype at = args.indexOf(QStringLiteral("--marquee"));
    if (at < 0 || at + 2 >= args.size()) return 2;
    bool ok = false;
    args.at(at + 2).toLongLong(&ok);
    if (!ok || args.at(at + 1).isEmpty()) return 2;
    // The marquee strip itself is not part of this build yet: the host falls back to drawing
    // the marquee in its own window when the helper ends like this.
    return 3;
}

}  // namespace velmora::marquee
