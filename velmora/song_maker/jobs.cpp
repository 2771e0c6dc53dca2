/*
 * Keeps the list of jobs and carries their reports from worker threads to the main thread. start
 * stores a job, sees to the banner and launches a detached thread with a RunContext, which holds
 * copies of the owner's hooks and a guarded pointer to the owner. That thread writes to the job
 * under the job's lock, then posts just the job's id, which the owner emits as progress or
 * finished and job() turns back into the job.
 */
#include "velmora/song_maker/jobs.h"

#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/base/guard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMutexLocker>
#include <QTimer>

#include <chrono>
#include <thread>

namespace velmora::song_maker {

namespace {

double now_seconds() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

// Runs `fn` on the main thread, in the order posted.
void post(std::function<void()> fn) {
    QObject* home = QCoreApplication::instance();
    // Without an application object there is no main event loop to deliver to, so the call is
    // dropped; say has stored the job's status before it gets here.
    if (!home) return;
    logged_guard().post(home, "post", std::move(fn));
}

}  // namespace

// ---- Job ------------------------------------------------------------------------------------

std::atomic<int> Job::_n{0};

Job::Job(QString artist_, QString title_, QString song_, QString lyrics_, bool transcribe_, QString singer_,
         QString out_folder_)
    : id(++_n),
      artist(std::move(artist_)),
      title(std::move(title_)),
      song(std::move(song_)),
      lyrics(std::move(lyrics_)),
      transcribe(transcribe_),
      out_folder(std::move(out_folder_)),
      started(now_seconds()),
      _singer(std::move(singer_)) {}

QString Job::label() const { return artist.isEmpty() ? title : artist + QStringLiteral(" - ") + title; }

// Each getter locks on its own, so a caller reading state() and then text() may get the old state
// with the new text if set_status runs in between.
QString Job::state() const {
    QMutexLocker hold(&_lock);
    return _state;
}
QString Job::text() const {
    QMutexLocker hold(&_lock);
    return _text;
}
QString Job::result() const {
    QMutexLocker hold(&_lock);
    return _result;
}
QString Job::pid() const {
    QMutexLocker hold(&_lock);
    return _pid;
}
QString Job::singer() const {
    QMutexLocker hold(&_lock);
    return _singer;
}
void Job::set_status(const QString& text_, const QString& state_) {
    QMutexLocker hold(&_lock);
    _text = text_;
    _state = state_;
}
void Job::set_result(const QString& path) {
    QMutexLocker hold(&_lock);
    _result = path;
}
void Job::set_pid(const QString& pid_) {
    QMutexLocker hold(&_lock);
    _pid = pid_;
}
void Job::set_singer(const QString& name) {
    QMutexLocker hold(&_lock);
    _singer = name;
}

// ---- the run's context ------------------------------------------------------------------------

namespace detail {

std::unique_ptr<Studio> RunContext::studio() const {
    using namespace config;
    // The settings are read through a pointer, not a copy, so a key changed while a job runs
    // decides the next client made here.
    const QString key = settings->get(setting::StudioKey);
    if (!key.isEmpty()) return std::make_unique<CloudStudio>(key, settings->get(setting::StudioCloudUrl));
    return std::make_unique<Studio>(settings->get(setting::StudioUrl));
}

void RunContext::say(Job& job, const QString& text, const QString& state) const {
    // Stored first, so that on_report and the later progress handler find this text or a newer
    // one. on_report runs right here and holds up the job until it returns.
    job.set_status(text, state);
    if (on_report) on_report(job);
    // Captures the id rather than the job, because the reference may no longer be valid when the
    // main thread gets to the call.
    post([owner = owner, id = job.id] {
        if (owner) Q_EMIT owner->progress(id);
    });
}

void RunContext::done(const Job& job) const {
    post([owner = owner, id = job.id] {
        if (owner) Q_EMIT owner->finished(id);
    });
}

}  // namespace detail

// ---- SongMaker ------------------------------------------------------------------------------

SongMaker::SongMaker(SongMakerHost& host_, QObject* parent)
    : QObject(parent), host(host_), _settings(host_.maker_settings()) {
    logged_guard().connect(this, &SongMaker::finished, this, "on_finished", &SongMaker::on_finished);
    clock = now_seconds;
    pause = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
    after = [this](int ms, std::function<void()> fn) { logged_guard().later(ms, this, "SongMaker", std::move(fn)); };
}

SongMaker::~SongMaker() = default;

std::unique_ptr<Studio> SongMaker::studio() const { return _context().studio(); }

detail::RunContext SongMaker::_context() const {
    detail::RunContext ctx;
    // QPointer needs a non-const object, while studio() is const and builds its client through
    // this context too.
    ctx.owner = const_cast<SongMaker*>(this);
    ctx.settings = &_settings;
    ctx.clock = clock;
    ctx.pause = pause;
    ctx.on_report = on_report;
    return ctx;
}

void SongMaker::ensure_banner() {
    // When make_banner returns null, banner stays null and the next start asks again.
    if (banner || !make_banner) return;
    banner = make_banner(*this);
}

void SongMaker::start(std::shared_ptr<Job> job) {
    if (!job) return;
    // Listed before the thread starts, so job() can already find it when the first report arrives.
    jobs.append(job);
    ensure_banner();
    // The lambda shares ownership of the job, which keeps it alive for the detached thread even
    // after the owner and its list are gone.
    threads::start_thread(QStringLiteral("SongMaker%1").arg(job->id), [ctx = _context(), job] {
        detail::run_job(ctx, *job);
    }).detach();
    Q_EMIT progress(job->id);
}

std::shared_ptr<Job> SongMaker::job(int jid) const {
    for (const auto& j : jobs)
        if (j->id == jid) return j;
    return nullptr;
}

void SongMaker::say_progress(Job& job_, const QString& text, const QString& state) {
    // Emits directly instead of posting, and on_report is not called on this path.
    job_.set_status(text, state);
    Q_EMIT progress(job_.id);
}

void SongMaker::run_job(const std::shared_ptr<Job>& job_) {
    if (job_) detail::run_job(_context(), *job_);
}

}  // namespace velmora::song_maker

#include "moc_jobs.cpp"
