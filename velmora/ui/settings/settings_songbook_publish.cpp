// The Songbook page's service actions: the address check, publishing in the background and
// taking the page down. Publishing and take-down store their songbook keys in the live settings
// at once, so the page online and the settings that describe it stay in step even when the host
// then cancels the dialog.

#include "velmora/base/run_then.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/picks/picks.h"
#include "velmora/songbook/songbook.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"
#include "velmora/ui/settings/songbook_page.h"
#include "velmora/ui/settings/worker_reply.h"
#include "velmora/ui/guard.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace velmora::ui::dialogs {

VELMORA_LOGGER(lcDialogs, "velmora.ui.dialogs")

namespace {

const QString MARK_OK = QStringLiteral("\u2714 ");
const QString MARK_NO = QStringLiteral("\u2716 ");
const QString MARK_WARN = QStringLiteral("\u26a0 ");

// What a good upload records: its fingerprint, its time and how many songs it held.
json::Json published_keys(const SongbookPublished& r) {
    using namespace config::setting;
    json::Json keys = json::Json::object();
    config::store_in(keys, SongbookHash, r.hash);
    config::store_in(keys, SongbookPublishedAt, r.published_at);
    config::store_in(keys, SongbookCount, int(r.songs.size()));
    return keys;
}

QString error_text(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Saves the live settings; a failure is logged and the action goes on.
void save_live(config::Settings& settings) {
    try {
        settings.save_async();
    } catch (...) {
        log::exception(lcDialogs(), QStringLiteral("saving the songbook settings"));
    }
}

// What the publishing thread needs, taken on the GUI thread before it starts.
struct PublishJob {
    json::Json live;  // the live settings as the upload reads them
    QString title, slug, form_url, theme;  // the working copy's, for the fingerprint
};

// The upload and everything heavy around it; runs on the "SongbookPublish" thread and touches
// neither widgets nor settings.
SongbookPublished work(const PublishJob& job) {
    SongbookPublished r;
    try {
        const songbook::PublishResult up = songbook::publish(job.live);
        r.success = up.ok;
        r.sentence = up.message;
        if (up.ok) {
            const songbook::SongList songs = songbook::collect_songs();
            for (const auto& [artist, title] : songs) r.songs.append({artist, title});
            r.hash = songbook::fingerprint(job.title, job.slug, job.form_url, songs, job.theme);
        }
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        log::exception(lcDialogs(), QStringLiteral("songbook publish from the settings failed"), e);
        r = SongbookPublished{};
        r.sentence = QStringLiteral("Couldn't update the songbook (") + error_text(e) + QStringLiteral(").");
    }
    return r;
}

// On the GUI thread, whether or not the dialog still exists: a good upload's three keys reach the
// live settings and are saved; the page then shows the result, or, with the dialog gone, the
// picks follow straight away.
void deliver(config::Settings& live, QPointer<SettingsDialog> dialog, SongbookPublished r) {
    if (r.success) {
        r.published_at = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        live.update(published_keys(r));
        save_live(live);
    }
    if (dialog) {
        Q_EMIT dialog->sb_published(r);
    } else if (r.success) {
        picks::SongList songs;
        for (const auto& [artist, title] : r.songs) songs.emplace_back(artist, title);
        picks::refresh_in_background(live, std::move(songs), true);
    }
}

}  // namespace

QString slug_check_line(const std::optional<bool>& answer, const QString& sentence) {
    if (!answer) return sentence;
    return (*answer ? MARK_OK : MARK_NO) + sentence;
}

QString publish_result_line(bool success, const QString& sentence, const QString& page_url, const QString& form_url) {
    if (!success) return MARK_WARN + html_text(sentence);
    const QString tip = form_url.isEmpty() || songbook::form_prefills_song(form_url)
                            ? QString()
                            : QStringLiteral("<br>Tip: your form link doesn't have SONG pre-filled, so singers will "
                                             "paste the song in themselves.");
    // The address sits in a quoted attribute as well as in the text.
    const QString link = html_text(page_url);
    const QString href = QString(link).replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return MARK_OK + html_text(sentence) + QStringLiteral(" Your link: <a href='") + href + QStringLiteral("'>") + link +
           QStringLiteral("</a>") + tip;
}

QString take_down_line(bool success, const QString& sentence) {
    return (success ? MARK_OK : MARK_WARN) + html_text(sentence);
}

void SettingsDialog::check() {
    const QString name = sb_slug->text().trimmed().toLower();
    const QString problem = songbook::slug_problem(name);
    if (!problem.isEmpty()) {
        sb_slug_msg->setText(problem);
        return;
    }
    sb_check->setEnabled(false);
    ask_worker<songbook::SlugCheck>(QStringLiteral("SongbookCheck"), this, [name] { return songbook::check_slug(name); },
                                    [this](WorkerReply<songbook::SlugCheck> reply) {
                                        sb_check->setEnabled(true);
                                        const songbook::SlugCheck answer = reply.take();
                                        sb_slug_msg->setText(slug_check_line(answer.available, answer.message));
                                        Q_EMIT songbook_answered();
                                    });
}

void SettingsDialog::publish() {
    sb_collect();
    QString problem = songbook::slug_problem(config::read_in(data, config::setting::SongbookSlug));
    if (problem.isEmpty()) problem = songbook::form_problem(config::read_in(data, config::setting::SongbookFormUrl));
    if (problem.isEmpty() && config::read_in(data, config::setting::SongbookTitle).isEmpty())
        problem = QStringLiteral("Give your songbook a name first.");
    if (!problem.isEmpty()) {
        sb_status->setText(MARK_WARN + html_text(problem));
        return;
    }

    json::Json keys = json::Json::object();
    for (auto it = data.begin(); it != data.end(); ++it)
        if (it.key().rfind("songbook_", 0) == 0) keys[it.key()] = it.value();
    settings.update(keys);
    save_live(settings);

    sb_status->setText(QStringLiteral("Publishing... (a big library can take a moment; the show keeps running)"));
    sb_pub->setEnabled(false);
    if (!_sb_hooked) {
        window_guard().connect(this, &SettingsDialog::sb_published, this, "published",
                               [this](const SongbookPublished& r) { published(r); });
        _sb_hooked = true;
    }

    PublishJob job{settings.data(), config::read_in(data, config::setting::SongbookTitle), config::read_in(data, config::setting::SongbookSlug),
                   config::read_in(data, config::setting::SongbookFormUrl), songbook::theme_of(data)};
    QPointer<SettingsDialog> self(this);
    config::Settings* live = &settings;  // the program's one settings object outlives the thread
    try {
        // The answer lands also when the dialog has closed meanwhile: the settings keep it.
        threads::run_then<SongbookPublished>(
            QStringLiteral("SongbookPublish"), QCoreApplication::instance(), [job = std::move(job)] { return work(job); },
            [live, self](SongbookPublished r) { deliver(*live, self, r); });
    } catch (...) {
        log::exception(lcDialogs(), QStringLiteral("songbook publish could not start"));
        sb_pub->setEnabled(true);
        sb_status->setText(MARK_WARN + QStringLiteral("Couldn't update the songbook right now."));
    }
}

void SettingsDialog::published(const SongbookPublished& r) {
    sb_pub->setEnabled(true);
    if (r.success) {
        // The live settings have these already (stored as the result arrived).
        data.update(published_keys(r));
    }
    sb_status->setText(publish_result_line(r.success, r.sentence, url(), config::read_in(data, config::setting::SongbookFormUrl)));
}

void SettingsDialog::take_down() {
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Online Songbook"),
        QStringLiteral("Take your online songbook down?\n\nThe link will stop working until you publish again."),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    sb_down->setEnabled(false);
    ask_worker<std::pair<bool, QString>>(QStringLiteral("SongbookTakeDown"), this, [] { return songbook::unpublish(); },
                                         [this](WorkerReply<std::pair<bool, QString>> reply) {
                                             sb_down->setEnabled(true);
                                             taken_down(reply.take());
                                             Q_EMIT songbook_answered();
                                         });
}

void SettingsDialog::taken_down(const std::pair<bool, QString>& result) {
    if (result.first) {
        sb_enabled->setChecked(false);
        json::Json keys = json::Json::object();
        config::store_in(keys, config::setting::SongbookEnabled, false);
        config::store_in(keys, config::setting::SongbookHash, QString());
        data.update(keys);
        settings.update(keys);
        save_live(settings);
    }
    sb_status->setText(take_down_line(result.first, result.second));
}

}  // namespace velmora::ui::dialogs
