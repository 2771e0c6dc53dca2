// The job runner: one job's thread from sending the song to saving the video.

#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/song_maker/jobs.h"
#include "velmora/song_maker/names.h"

#include <QDir>

#include <cmath>

namespace velmora::song_maker {

VELMORA_LOGGER(lcRunner, "velmora.ui.song_maker")

namespace {

const QString WORKING = QStringLiteral("working");
constexpr double POLL_PAUSE_S = 4.0;  // between two looks at the project

// A record's field as text: a missing or null field is empty.
QString field_text(const json::Json& record, const char* key) {
    // Values of other types come as their JSON text, so the number 3 reads "3".
    auto it = record.find(key);
    if (it == record.end() || it->is_null()) return QString();
    if (it->is_string()) return json::to_qstring(*it);
    return QString::fromStdString(json::dumps(*it));
}

// Digits inside a JSON string do not count as a number.
std::optional<double> field_number(const json::Json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// The kind of an error as the host reads it: its type's own name, without namespace.
QString kind_of(std::exception_ptr e) {
    // Only the part before the first "<" is searched for "::", so namespaces inside template
    // arguments stay: "a::Box<b::C>" gives "Box<b::C>".
    QString name = error_type_name(e);
    const qsizetype angle = name.indexOf(QLatin1Char('<'));
    const qsizetype cut = name.lastIndexOf(QStringLiteral("::"), angle < 0 ? -1 : angle);
    if (cut >= 0) name = name.mid(cut + 2);
    return name;
}

}  // namespace

QString _status_line(const json::Json& record) {
    QString line = field_text(record, "message");
    if (line.isEmpty()) line = field_text(record, "status");
    if (line.isEmpty()) line = QStringLiteral("Working");
    // An eta of 0 adds nothing, and any other shows at least one minute. Halves round to the even
    // number: 150 s is 2.5 and reads 2, 210 s is 3.5 and reads 4.
    if (auto eta = field_number(record, "eta"); eta && *eta != 0.0) {
        const long long minutes = std::max(1LL, text::round_half_even_int(*eta / 60.0));
        line += QStringLiteral(" · about %1 min").arg(minutes);
    }
    // The first place in line is not shown; a fractional position keeps its JSON text.
    if (auto pos = record.find("position"); pos != record.end() && pos->is_number() && pos->get<double>() > 1) {
        const QString n = pos->is_number_float() ? QString::fromStdString(json::dumps(*pos))
                                                 : QString::number(pos->get<long long>());
        line += QStringLiteral(" · #%1 in line").arg(n);
    }
    return line;
}

namespace detail {

// Sends the song, polls its project until it can be rendered, asks for the render once, polls on
// until the video exists, then downloads it. A failure in these steps ends as a "failed" message,
// and ctx.done follows success and failure alike.
void run_job(const RunContext& ctx, Job& job) {
    try {
        // The client is chosen inside: a studio address the clients refuse fails the job with
        // their message.
        const std::unique_ptr<Studio> client = ctx.studio();
        const QString pid = client->create(job.song, job.label(), job.lyrics, job.transcribe);
        // Stored before the polling starts, so the job keeps its project id even when a later step
        // fails.
        job.set_pid(pid);
        log::info(lcRunner(), QStringLiteral("song maker: '%1' sent to Studio as %2").arg(log::plain(job.label()), pid.left(8)));

        bool rendered = false;
        for (;;) {
            // Looked at once per round, so a request already under way is not cut short by it.
            if (ctx.clock() - job.started > JOB_TIMEOUT)
                throw StudioError(QStringLiteral("Took too long - check it in Velmora Studio."));
            const json::Json record = client->project(pid);
            if (!record.is_object()) throw ValueError(QStringLiteral("The studio's project record is not an object"));
            const QString status = field_text(record, "status");
            const QString error = field_text(record, "error");
            const QString message = field_text(record, "message");
            // "ready" has two readings. Before the render call it means the song can be rendered;
            // after it, an error text or a cloud client makes it a failure. An offline studio that
            // gives no error text is simply polled again.
            const bool is_ready = status == QLatin1String("ready");
            if (status == QLatin1String("error")) {
                throw StudioError(!error.isEmpty()     ? error
                                  : !message.isEmpty() ? message
                                                       : QStringLiteral("Studio couldn't make this song."));
            } else if (is_ready && rendered && !error.isEmpty()) {
                throw StudioError(error);
            } else if (is_ready && rendered && client->cloud()) {
                throw StudioError(!message.isEmpty() ? message
                                                     : QStringLiteral("The video didn't render. Open the song in Velmora Studio."));
            } else if (is_ready && !rendered) {
                ctx.say(job, QStringLiteral("Synced - making the video..."));
                client->render(pid);
                rendered = true;
            } else if (status == QLatin1String("done") && json::truthy(record.value("has_video", json::Json()))) {
                // A "done" record without has_video does not get here: it is shown as a status
                // line and polled again until the time-out.
                break;
            } else {
                ctx.say(job, _status_line(record));
            }
            // The pause also follows the render call. Without it the next record could still say
            // "ready", which a cloud client's job takes for a failed render.
            ctx.pause(POLL_PAUSE_S);
        }

        // Succeeds when the folder is already there. It has to come before the download, which
        // refuses a missing folder.
        if (!QDir().mkpath(job.out_folder))
            throw OSError(QStringLiteral("Can't make the folder %1").arg(QDir::toNativeSeparators(job.out_folder)));
        // The name stays held until the download has ended, so a job finishing beside this one
        // with the same label takes the next free name.
        const NameHold name(job.out_folder, safe_name(job.label()));
        ctx.say(job, QStringLiteral("Saving to your library..."));
        client->download(pid, name.path());
        // Set only after the download has returned and before "ready" is announced, so whoever
        // reacts to "ready" finds the path in place.
        job.set_result(name.path());
        ctx.say(job, QStringLiteral("Ready"), QStringLiteral("ready"));
    } catch (const StudioError& e) {
        // A StudioError is worded for the host and shown as it is; for other exceptions the host
        // sees just the kind, and the details go to the log.
        ctx.say(job, e.message(), QStringLiteral("failed"));
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        log::exception(lcRunner(), QStringLiteral("song maker job failed"), e);
        ctx.say(job, QStringLiteral("Something went wrong (%1)").arg(kind_of(e)), QStringLiteral("failed"));
    }
    ctx.done(job);
}

}  // namespace detail

}  // namespace velmora::song_maker
