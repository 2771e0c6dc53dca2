/*
 * Runs the separate process that draws the strip's ticker. run_helper parses the command line,
 * makes the application, connects to the strip's server, checks which user it belongs to, and puts
 * the ticker in place before showing it and sending "ready". From then on the event loop drives
 * the work: arriving bytes pass through incoming and take_line to apply, which changes the ticker,
 * while a timer keeps it fitted on Windows. The loop is ended with 0 when the connection drops or
 * the strip's window has gone.
 */
#include "velmora/ui/audience/marquee_helper.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/platform/windows/embed.h"
#include "velmora/platform/peers/local_peer.h"
#include "velmora/ui/application.h"
#include "velmora/ui/audience/marquee.h"
#include "velmora/ui/guard.h"

#include <QLocalSocket>
#include <QTimer>

namespace velmora::ui::marquee_proc {
namespace {

VELMORA_LOGGER(lcMarquee, "velmora.marquee_proc")

using marquee::Json;

// Environment that would make this second copy draw through another back end than the host.
const char* const RHI_VARIABLES[] = {"QT_WIDGETS_RHI_BACKEND", "QSG_RHI_BACKEND", "QT_WIDGETS_RHI"};

// Null counts as an empty text, so a null "text" member clears the ticker. Other types throw, and
// take_line logs that.
QString text_member(const Json& v, const char* key) {
    if (v.is_null()) return QString();
    if (!v.is_string()) throw ValueError(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
    return QString::fromStdString(v.get<std::string>());
}

// Throws instead of falling back to a default, so after a bad value the ticker keeps its old
// speed.
double number_member(const Json& v) {
    if (const std::optional<double> d = json::number(v, json::Flags::as_numbers)) return *d;
    throw ValueError(QStringLiteral("\"speed\" is not a number: %1").arg(QString::fromStdString(json::dumps(v))));
}

}  // namespace

bool _embed(QWidget* widget, WId strip) {
    widget->winId();  // the native window exists before it is hung in
    return platform::embed_window(widget->windowHandle(), strip);
}

bool _fit(QWidget* widget, WId strip) {
    widget->winId();
    const platform::WindowFit fit = platform::fit_window(widget->windowHandle(), strip, [widget](QSize dip) {
        widget->setGeometry(0, 0, dip.width(), dip.height());
    });
    // Logged only when the window really moved; the re-fit timer calls this several times a second
    // and would otherwise fill the log.
    if (fit.moved)
        log::info(lcMarquee(), QStringLiteral("marquee helper placed: %1x%2 in the strip (was at %3,%4 %5x%6)")
                                   .arg(fit.target.width())
                                   .arg(fit.target.height())
                                   .arg(fit.was_at.x())
                                   .arg(fit.was_at.y())
                                   .arg(fit.was_size.width())
                                   .arg(fit.was_size.height()));
    return fit.exists;
}

// ---- MarqueeHelper ------------------------------------------------------------------------

MarqueeHelper::MarqueeHelper(WId strip, QObject* parent)
    : QObject(parent), _widget(std::make_unique<MarqueeWidget>()), _sock(new QLocalSocket(this)), _strip(strip) {
    // No frame, a tool window that never takes the focus and lets the mouse through.
    _widget->setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus |
                            Qt::WindowTransparentForInput);
    _widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
    // Connected before run_helper opens the connection, so the first bytes already find their
    // reader.
    window_guard().connect(_sock, &QLocalSocket::readyRead, this, "incoming", [this] { incoming(); });
}

MarqueeHelper::~MarqueeHelper() = default;

void MarqueeHelper::say(const Json& msg) {
    _sock->write(marquee::encode(msg));
    // Pushes the bytes out now, as run_helper also calls this before its event loop runs.
    _sock->flush();
}

void MarqueeHelper::apply(const Json& msg) {
    const bool has_bg = msg.contains("bg");
    const bool has_fg = msg.contains("fg");
    if (has_bg || has_fg) {
        // set_colors takes both colours, so a missing one is read back from the ticker: a message
        // with only "fg" keeps the background. Both are read before either is set, so a bad member
        // changes neither.
        const QString bg = has_bg ? text_member(msg.at("bg"), "bg") : _widget->bg.name();
        const QString fg = has_fg ? text_member(msg.at("fg"), "fg") : _widget->fg.name();
        _widget->set_colors(bg, fg);
    }
    if (msg.contains("speed")) _widget->speed = number_member(msg.at("speed"));
    if (msg.contains("text")) _widget->set_text(text_member(msg.at("text"), "text"));
    if (msg.contains("on")) {
        _shown = json::truthy(msg.at("on"));
        _widget->setVisible(_shown);
    }
    // Comes last, so the window is fitted in its new visibility. Any "on" member leads here, even
    // a false one, while "fit" has to be true.
    if (config::IS_WINDOWS && (msg.contains("on") || marquee::member_true(msg, "fit"))) _fit(_widget.get(), _strip);
}

void MarqueeHelper::incoming() { take_line(_sock->readAll()); }

void MarqueeHelper::take_line(const QByteArray& bytes) {
    _buf.append(bytes);
    // One read may hold several lines or end in the middle of one. The unfinished rest stays in
    // the buffer until more bytes arrive.
    while (std::optional<QByteArray> line = _buf.take_line()) {
        // The guard sits inside the loop, so a bad line costs only itself and the lines after it
        // are still handled.
        try {
            std::optional<Json> msg = marquee::parse_line(*line);
            if (!msg) throw ValueError(QStringLiteral("not a JSON line: %1").arg(log::plain(QString::fromUtf8(line->left(200)))));
            // Valid JSON that is not an object, such as a bare number, is passed over without a
            // log line.
            if (msg->is_object()) apply(*msg);
        } catch (...) {
            log::exception(lcMarquee(), QStringLiteral("marquee helper: message"));
        }
    }
}

// ---- run_helper ---------------------------------------------------------------------------

int run_helper(const QStringList& argv) {
    const std::optional<marquee::HelperArgs> args = marquee::parse_helper_args(argv);
    if (!args) return marquee::EXIT_BAD_ARGS;
    const WId strip = WId(args->window);

    try {
        log::setup_shared_logging(config::LOG_DIR(), QStringLiteral("marquee.log"), 300000, 1);
    } catch (...) {
        // No log then: the helper runs the same without one.
    }
    qInstallMessageHandler(log::qt_message);
    // Done before the application object is made, so no window of this process starts with them
    // set.
    for (const char* name : RHI_VARIABLES) qunsetenv(name);

    // Qt keeps references to argc and argv for the application's whole life, hence the static
    // storage. Only the program name is passed on, so Qt does not see the helper's own arguments.
    static QByteArray program;
    program = argv.isEmpty() ? QByteArray("velmorahost") : argv.first().toLocal8Bit();
    static char* qt_argv[] = {program.data(), nullptr};
    static int qt_argc = 1;
    Application app(qt_argc, qt_argv);
    // The process lives as long as the connection and the strip's window, not as long as a window
    // of its own is open; the exits come from the handlers below.
    app.setQuitOnLastWindowClosed(false);

    MarqueeHelper helper(strip);
    MarqueeWidget* widget = helper.widget();
    QLocalSocket* sock = helper.socket();
    // QCoreApplication::exit rather than quit(): a quit posted once the ticker's window has gone
    // was seen to be lost.
    window_guard().connect(sock, &QLocalSocket::disconnected, &app, "run_helper", [] { QCoreApplication::exit(0); });

    sock->connectToServer(args->server);
    if (!sock->waitForConnected(helper.connect_ms)) return marquee::EXIT_NO_CONNECTION;
    // Only a strip of this user may drive the helper.
    const std::optional<platform::LocalPeer> peer = platform::local_peer(sock->socketDescriptor(), false);
    // A peer that cannot be determined is treated like another user's, and the helper leaves
    // before it has sent anything.
    if (!peer || peer->uid != platform::current_user()) {
        log::warning(lcMarquee(), QStringLiteral("marquee helper: the server is not Host's, leaving"));
        sock->abort();
        return marquee::EXIT_NO_CONNECTION;
    }

    // Stays false when embedding or fitting fails or throws. Outside Windows nothing is embedded,
    // and a non-empty test variable alone counts as placed.
    bool placed = false;
    try {
        if (config::IS_WINDOWS)
            placed = _embed(widget, strip) && _fit(widget, strip);
        else
            placed = !qEnvironmentVariableIsEmpty("VELMORA_MARQUEE_TEST");
    } catch (...) {
        log::exception(lcMarquee(), QStringLiteral("marquee helper: couldn't sit in Host's window"));
        placed = false;
    }
    if (!placed) {
        Json fail = Json::object();
        fail["fail"] = marquee::FAIL_TEXT.toStdString();
        helper.say(fail);
        // No event loop runs on this path, so the write is waited for here; returning at once
        // would destroy the socket, perhaps with the line unsent.
        sock->waitForBytesWritten(helper.fail_write_ms);
        return marquee::EXIT_NOT_PLACED;
    }

    widget->show();
    // Fitted again right after showing, rather than up to 250 ms later on the first timer tick.
    if (config::IS_WINDOWS) _fit(widget, strip);
    QTimer refit;
    window_guard().connect(&refit, &QTimer::timeout, &app, "run_helper", [widget, strip] {
        if (config::IS_WINDOWS && !_fit(widget, strip)) QCoreApplication::exit(0);
    });
    refit.start(helper.refit_ms);

    Json ready = Json::object();
    ready["ready"] = true;
    // Sent only once the ticker is placed and shown, so "ready" and "fail" exclude each other.
    helper.say(ready);
    log::info(lcMarquee(), QStringLiteral("marquee helper started for window %1").arg(args->window));
    // A strip that hung up before the loop ran is only seen once it runs.
    window_guard().later(0, &app, "run_helper", [sock] {
        // An exit requested before exec has no loop to end and is lost, so the state is checked
        // again from inside the loop.
        if (sock->state() != QLocalSocket::ConnectedState) QCoreApplication::exit(0);
    });
    const int status = app.exec();
    // Follows the loop because the handlers that run in it write to the log.
    log::shutdown_logging();
    return status;
}

}  // namespace velmora::ui::marquee_proc

#include "moc_marquee_helper.cpp"
