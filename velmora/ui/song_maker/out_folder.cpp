/*
 * Settles where newly made songs are stored and offers to start the local studio program when it
 * isn't running. ensure_out_folder uses the folder in the settings while it exists, and otherwise
 * asks for one, saves it and adds it to the library through _make_library_root. offer_start_studio
 * asks its question through _ask_on_top and reports the outcome in plain boxes. These dialogs wait
 * for the user.
 */
#include "velmora/ui/song_maker/make_dialog.h"

#include "velmora/base/errors.h"
#include "velmora/config/settings.h"
#include "velmora/library/manager.h"
#include "velmora/platform/processes/launcher.h"
#include "velmora/song_maker/frame.h"
#include "velmora/ui/widgets/filepick.h"
#include "velmora/ui/widgets/tooltip.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace velmora::ui::song_maker {

namespace sm = velmora::song_maker;

namespace {

const QString NEW_SONGS = QStringLiteral("Velmora New Songs");

// The platform's separators, doubled ones folded, "." and resolvable ".." parts gone.
QString normal_form(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

}  // namespace

// Returns the folder to use, or an empty string when the user cancels the picker, in which case
// the settings stay unchanged. Throws OSError when the suggested folder can't be made.
QString ensure_out_folder(MakerWindowHost& host, QWidget* parent) {
    const HostServices services = host.services();
    const QString stored = services.settings.get(config::setting::SongmakerFolder);
    // A stored folder that is gone, say on an unplugged drive, leads to the question again.
    if (!stored.isEmpty() && QFileInfo(stored).isDir()) {
        // Repeated on each call, because the library's roots may have changed since the folder was
        // chosen.
        _make_library_root(host, stored);
        return stored;
    }
    const QStringList roots = services.library ? services.library->roots() : QStringList();
    // Suggests a subfolder of the first library root, or of Music in the home folder when there
    // are no roots.
    const QString suggested = normal_form(roots.isEmpty()
                                              ? QDir::homePath() + QStringLiteral("/Music/") + NEW_SONGS
                                              : roots.first() + QLatin1Char('/') + NEW_SONGS);
    plain_box(parent, QMessageBox::Information, QStringLiteral("Where should new songs go?"),
              QStringLiteral("Pick (or make) a folder for the songs Velmora makes. It's added to your library, so they "
                             "show up in search.\n\nSuggested: ") +
                  suggested);
    // Made before the picker opens so that the suggestion exists to be selected; mkpath also
    // succeeds when the folder is already there.
    if (!QDir().mkpath(suggested)) throw OSError(QStringLiteral("Couldn't make the folder %1").arg(suggested));
    const QString chosen = filepick::pick_folder(parent, QStringLiteral("Folder for new songs"),
                                                 QStringLiteral("newsongs"), suggested, roots);
    if (chosen.isEmpty()) {
        QDir().rmdir(suggested);  // only when still empty; anything else is left as it is
        return QString();
    }
    const QString folder = normal_form(chosen);
    services.settings.set(config::setting::SongmakerFolder, folder);
    services.settings.save_async();
    _make_library_root(host, chosen);
    return folder;
}

void _make_library_root(MakerWindowHost& host, const QString& folder) {
    library::LibraryManager* library = host.services().library;
    // Nothing to do without a library, or when one of its roots is already found for this folder;
    // this makes repeated calls harmless.
    if (!library || library->root_for(folder)) return;
    library->add_root(folder);
}

bool _ask_on_top(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    make_plain(box);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.raise();
    box.activateWindow();
    // Closing the box with Escape counts as No.
    return box.exec() == QMessageBox::Yes;
}

// Returns false on every path, even after a successful launch: the studio needs time to come up,
// so the user is told to click Make it again and the current attempt ends.
bool offer_start_studio(QWidget* parent) {
    const QString launcher = sm::STUDIO_LAUNCHER();
    if (QFileInfo(launcher).isFile()) {
        if (!_ask_on_top(parent, QStringLiteral("Velmora Studio isn't running"),
                         QStringLiteral("Velmora Studio (offline) needs to be running to make songs.\n\nStart it now?")))
            return false;
        // A value here is the error text; no value means the launcher was started.
        if (const std::optional<QString> error = platform::start_launcher(launcher)) {
            plain_box(parent, QMessageBox::Warning, QStringLiteral("Velmora Studio"),
                      QStringLiteral("Couldn't start it: ") + *error);
            return false;
        }
        plain_box(parent, QMessageBox::Information, QStringLiteral("Starting Velmora Studio"),
                  QStringLiteral("It's starting in its own window. Give it about 20 seconds, then click Make it again."));
        return false;
    }
    // Without a launcher file there is nothing to start from here, so the user is asked to do it.
    plain_box(parent, QMessageBox::Warning, QStringLiteral("Velmora Studio isn't running"),
              QStringLiteral("Start 'Velmora Offline' on this PC, then click Make it again."));
    return false;
}

}  // namespace velmora::ui::song_maker
