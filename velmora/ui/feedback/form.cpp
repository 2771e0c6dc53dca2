/*
 * Turns the form's fields into a feedback request, posts it on a worker thread and shows the
 * outcome in the dialog's note. The constructor lays out and wires the widgets, then sizes the
 * window; send_form() checks the message, reads the widgets while still on the GUI thread and
 * starts the worker. The worker uses only what it captured and reports through the shared bridge,
 * whose signal runs sent(). A failed send brings the Send button back and offers a mail link,
 * which _mail() builds from the fields as they stand at the click.
 */
#include "velmora/ui/feedback/form.h"

#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/net/service.h"
#include "velmora/ui/feedback/tech_details.h"
#include "velmora/ui/guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace velmora::ui::feedback {

VELMORA_LOGGER(lcFeedback, "velmora.ui.feedback")

const std::vector<Kind>& KINDS() {
    // The keys travel in the request as the combo box's item data; rewording a label leaves the
    // request unchanged.
    static const std::vector<Kind> k = {
        {QStringLiteral("suggestion"), QStringLiteral("💡 A suggestion or idea")},
        {QStringLiteral("problem"), QStringLiteral("🔧 Something isn't working right")},
        {QStringLiteral("thanks"), QStringLiteral("🙌 Something I like")},
        {QStringLiteral("other"), QStringLiteral("💬 Something else")},
    };
    return k;
}

const QStringList& TOPICS() {
    // These texts are shown, sent as "topic" and put into the mail subject, and the constructor's
    // topic must equal one exactly to be preselected.
    static const QStringList t = {
        QStringLiteral("General"),          QStringLiteral("Background Music (beta)"),
        QStringLiteral("Phone Requests (beta)"), QStringLiteral("Song Maker (beta)"),
        QStringLiteral("Singer rotation"),  QStringLiteral("Library / search"),
        QStringLiteral("Singer screens / video"), QStringLiteral("Songbook"),
        QStringLiteral("Other"),
    };
    return t;
}

const QString SUPPORT = QStringLiteral("support@") + net::WEB_ADDRESS;

json::Json feedback_body(const QString& kind, const QString& topic, const QString& message, const QString& email,
                         const QString& os, const QString& tech) {
    json::Json body = json::Json::object();
    body["kind"] = kind.toStdString();
    body["topic"] = topic.toStdString();
    // Trimming before the cut keeps leading blanks from using up the limit; counting code points
    // keeps the cut from splitting a surrogate pair.
    body["message"] = text::left_code_points(text::strip(message), MAX_MESSAGE_CHARS).toStdString();
    body["email"] = text::strip(email).toStdString();
    body["os"] = text::left_code_points(os, 80).toStdString();
    body["tech"] = tech.toStdString();
    return body;
}

QString mail_text(const QString& message, bool with_tech, const QString& tech) {
    QString body = text::strip(message);
    // The summary goes last, so the length limit eats into it before the message: after a message
    // of 1700 characters and the 6 of the separator, 94 are left for the summary.
    if (with_tech) body += QStringLiteral("\n\n---\n") + tech;
    return text::left_code_points(body, MAX_MAIL_CHARS);
}

QUrl mail_link(const QString& topic, const QString& body) {
    const QByteArray subject = QStringLiteral("Host feedback (%1)").arg(topic).toUtf8();
    // Subject and body are encoded separately before joining, so an "&" typed by the host becomes
    // "%26" and stays text. "Host feedback (Songbook)" becomes "Host%20feedback%20%28Songbook%29".
    const QByteArray link = "mailto:" + SUPPORT.toUtf8() + "?subject=" + QUrl::toPercentEncoding(subject, "/") +
                            "&body=" + QUrl::toPercentEncoding(body.toUtf8(), "/");
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

QString failure_note(const QString& why) {
    // The reason is escaped because the note is rich text. The href is only a marker: the click
    // handler ignores it and calls _mail().
    return QStringLiteral("It didn't go through (") + why.toHtmlEscaped() +
           QStringLiteral("). You can try again, or <a href='mail'>send it by email instead</a>.");
}

FeedbackDialog::FeedbackDialog(config::Settings& settings_in, QWidget* parent, const QString& topic_in,
                               std::shared_ptr<const net::ServiceClient> client)
    : QDialog(parent), settings(settings_in), _client(std::move(client)) {
    setWindowTitle(QStringLiteral("Send Feedback"));
    setMinimumWidth(MIN_WIDTH);
    auto* outer = new QVBoxLayout(this);
    // Everything above the buttons scrolls when the screen is shorter than the form (a large text
    // size on a laptop); Send and Cancel stay in sight.
    auto* body = new QWidget;
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);

    intro = new QLabel(QStringLiteral(
        "Got an idea, hit a problem, or love something? Tell us. Your message goes straight to the author of "
        "Velmora Host at Velmora, and what hosts write decides what gets built next."));
    intro->setWordWrap(true);
    lay->addWidget(intro);

    auto* form = new QFormLayout;
    kind = new QComboBox;
    for (const Kind& k : KINDS()) kind->addItem(k.label, k.key);
    topic = new QComboBox;
    topic->addItems(TOPICS());
    topic->setEditable(false);
    // An unknown topic leaves the box at its first entry.
    if (const qsizetype at = TOPICS().indexOf(topic_in); at >= 0) topic->setCurrentIndex(int(at));
    form->addRow(QStringLiteral("What's it about?"), kind);
    form->addRow(QStringLiteral("Part of Host"), topic);
    lay->addLayout(form);

    msg = new QPlainTextEdit;
    msg->setPlaceholderText(
        QStringLiteral("Tell us in your own words. For a problem: what you were doing and what happened."));
    msg->setMinimumHeight(150);
    msg->setAccessibleName(QStringLiteral("Your message"));
    // Tab goes on to the next control; a message needs no tab characters.
    msg->setTabChangesFocus(true);
    lay->addWidget(msg, 1);

    email = new QLineEdit(settings.get(config::setting::FeedbackEmail));
    email->setPlaceholderText(QStringLiteral("Your email (optional, so the author can write back)"));
    email->setAccessibleName(QStringLiteral("Your email"));
    lay->addWidget(email);

    tech = new QCheckBox(QStringLiteral("Include technical details (no song or singer names)"));
#ifdef Q_OS_WIN
    tech->setToolTip(QStringLiteral("Host and Windows version and recent warnings from Host's log, with song, singer "
                                    "and file names taken out. Helps track down problems."));
#else
    tech->setToolTip(QStringLiteral("Host's version, the system's version and recent warnings from Host's log, with "
                                    "song, singer and file names taken out. Helps track down problems."));
#endif
    lay->addWidget(tech);
    // Exactly what will be sent, shown before it goes (plain text, read-only).
    tech_view = new QPlainTextEdit;
    tech_view->setReadOnly(true);
    tech_view->setObjectName(QStringLiteral("techDetails"));
    tech_view->setMaximumHeight(110);
    tech_view->setAccessibleName(QStringLiteral("Technical details"));
    tech_view->setTabChangesFocus(true);
    lay->addWidget(tech_view);
    window_guard().connect(tech, &QCheckBox::toggled, this, "_show_tech", [this](bool on) { _show_tech(on); });
    // The box starts cleared, so this is a real change and emits toggled, which fills the view
    // through _show_tech(). Ticked before the connect above, it would leave the summary empty.
    tech->setChecked(true);

    note = new QLabel;
    note->setWordWrap(true);
    lay->addWidget(note);

    scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The form's frame, not a control: Tab goes to its controls, and it scrolls to the one that has
    // the keyboard.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The scroll area takes ownership of body, which was made without a parent.
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    cancel = new QPushButton(QStringLiteral("Cancel"));
    send = new QPushButton(QStringLiteral("Send"));
    // Enter in the email line presses Send; in the message box it starts a new line.
    send->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(send);
    outer->addLayout(row);
    window_guard().connect(cancel, &QPushButton::clicked, this, "reject", &QDialog::reject);
    window_guard().connect(send, &QPushButton::clicked, this, "send_form", [this](bool) { send_form(); });

    // The worker may be the last to let go, and a QObject must not be deleted outside its own
    // thread while events may reach it; deleteLater() hands the deletion to the GUI thread.
    bridge = std::shared_ptr<detail::Bridge>(new detail::Bridge, [](detail::Bridge* b) { b->deleteLater(); });
    window_guard().connect(bridge.get(), &detail::Bridge::done, this, "sent",
                           [this](bool ok, const QString& why) { sent(ok, why); });
    // Runs last because it measures the finished layouts, the scrolled form and the Send button.
    _fit(parent);
}

void FeedbackDialog::_fit(QWidget* parent) {
    // Wider with larger text, so the intro wraps into a few lines, and as tall as the form wants
    // at that width; never larger than the screen it opens on.
    ensurePolished();
    const QScreen* scr = parent ? parent->screen() : screen();
    const QSize room = scr ? scr->availableGeometry().size() - QSize(SCREEN_MARGIN, SCREEN_MARGIN) : QSize(800, 600);
    const QMargins m = layout()->contentsMargins();
    QWidget* body = scroll->widget();
    // pointSizeF() is -1 for a font sized in pixels, which the floor of 1.0 covers. At 15 points
    // grow is 1.5, so the wanted width is 780.
    const double grow = std::max(1.0, font().pointSizeF() / 10.0);
    const int least = body->minimumSizeHint().width() + m.left() + m.right();
    // The screen's limit is applied last and so wins over the wanted width: a usable width of 800
    // leaves 740, which cuts 780 down.
    const int w = std::min(std::max({int(MIN_WIDTH * grow), least, MIN_WIDTH}), room.width());
    const int inner = w - m.left() - m.right();
    // Wrapped labels get taller as the form gets narrower, so the height is asked for at the final
    // inner width.
    const int body_h = body->hasHeightForWidth() ? body->heightForWidth(inner) : body->sizeHint().height();
    const int h = m.top() + body_h + layout()->spacing() + send->sizeHint().height() + m.bottom();
    resize(w, std::min(h, room.height()));
}

void FeedbackDialog::_show_tech(bool on) {
    // Taken afresh each time the box is ticked, so the host sees what goes now.
    tech_view->setPlainText(on ? tech_details() : QString());
    tech_view->setVisible(on);
}

// Returns the text on display instead of reading the log again, so what is sent is what the host
// saw.
QString FeedbackDialog::shown_tech() const { return tech->isChecked() ? tech_view->toPlainText() : QString(); }

void FeedbackDialog::send_form() {
    const QString text = text::strip(msg->toPlainText());
    // Counts code points, not UTF-16 units: two emoji are four units but still too short.
    if (text.toUcs4().size() < MIN_MESSAGE_CHARS) {
        note->setText(QStringLiteral("Type a message first."));
        return;
    }
    json::Json body = feedback_body(kind->currentData().toString(), topic->currentText(), text, email->text(),
                                    os_field(), shown_tech());
    // Keeps the trimmed address, whether or not the send succeeds. Must come before body is moved
    // into the worker.
    settings.set(config::setting::FeedbackEmail, json::to_qstring(body["email"]));
    // Blocks a second send while one is under way; sent() enables the button again after a
    // failure.
    send->setEnabled(false);
    note->setText(QStringLiteral("Sending..."));
    // Captures no pointer to the form, so the form may close while the request runs; relay keeps
    // the bridge alive for the signal. The lambda is mutable because the token is added to its own
    // copy of the body.
    threads::start_thread(QStringLiteral("Feedback"), [body = std::move(body), relay = bridge, client = _client]() mutable {
        bool ok = false;
        QString why;
        try {
            const auto c = client ? client : net::ServiceClient::shared();
            body["token"] = c->token.toStdString();
            std::tie(ok, why) = net::outcome(c->post(FEEDBACK_PATH, body, FEEDBACK_TIMEOUT_S));
        } catch (const std::exception& e) {
            // The log gets the error's detail, the host a plain sentence. No exception may leave
            // the thread function, as that would end the program.
            log::info(lcFeedback(), QStringLiteral("feedback not sent: %1").arg(log::plain(QString::fromUtf8(e.what()))));
            ok = false;
            why = QStringLiteral("Couldn't reach Velmora.");
        } catch (...) {
            log::info(lcFeedback(), QStringLiteral("feedback not sent: unknown error"));
            ok = false;
            why = QStringLiteral("Couldn't reach Velmora.");
        }
        // Success and both failures all come through here, so the form does not stay at
        // "Sending...".
        Q_EMIT relay->done(ok, why);
    }).detach();
}

void FeedbackDialog::sent(bool ok, const QString& why) {
    if (ok) {
        note->setText(QStringLiteral("<b>Thanks! Your message was sent.</b>"));
        send->setText(QStringLiteral("Sent ✓"));
        send->setEnabled(false);
        // The button still runs reject(), so the dialog's result code does not tell whether a
        // message was sent.
        cancel->setText(QStringLiteral("Close"));
        msg->setReadOnly(true);
        return;
    }
    send->setEnabled(true);
    note->setText(failure_note(why));
    note->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Every failed send passes here; without the flag, a second failure would connect again and
    // one click would open two mails.
    if (!_mail_hooked) {
        window_guard().connect(note, &QLabel::linkActivated, this, "_mail", [this](const QString&) { _mail(); });
        _mail_hooked = true;
    }
}

void FeedbackDialog::_mail() {
    // Passing the box's state along leaves out the separator as well as the summary when the box
    // is cleared.
    const QUrl link = mail_link(topic->currentText(), mail_text(msg->toPlainText(), tech->isChecked(), shown_tech()));
    QDesktopServices::openUrl(link);  // no mail program: nothing to say
}

}  // namespace velmora::ui::feedback

#include "moc_form.cpp"
