#pragma once
// The "Send Feedback" form: the host sends a suggestion, a problem report, praise or any note to
// the maker's support inbox, optionally with a reply address and the technical summary (shown
// under its check box before it goes). Sending runs on a daemon thread "Feedback"; when it
// fails the form offers the same text by e-mail through the host's own mail program.
//
// The form stores the reply address in the shared settings in memory only; whoever opened it
// saves the settings once it has closed. Widgets and settings are touched on the GUI thread only.

#include "velmora/base/json.h"

#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace velmora::config {
class Settings;
}
namespace velmora::net {
class ServiceClient;
}

namespace velmora::ui::feedback {

// The kinds of message: the key is sent, the label shown.
struct Kind {
    QString key;
    QString label;
};
const std::vector<Kind>& KINDS();
// The parts of the program a message may concern, "General" first.
const QStringList& TOPICS();
// The support inbox, the mail fallback's recipient.
extern const QString SUPPORT;
inline const QString FEEDBACK_PATH = QStringLiteral("/v1/feedback");
inline constexpr double FEEDBACK_TIMEOUT_S = 15.0;
// Messages shorter than this (after trimming) are not sent.
inline constexpr int MIN_MESSAGE_CHARS = 3;
inline constexpr int MAX_MESSAGE_CHARS = 4000;
inline constexpr int MAX_MAIL_CHARS = 1800;

// The request body without "token": kind, topic, message (trimmed, first 4000 characters),
// email (trimmed), os (first 80 characters) and tech, in that order.
json::Json feedback_body(const QString& kind, const QString& topic, const QString& message, const QString& email,
                         const QString& os, const QString& tech);
// The mail fallback's text: the trimmed message, then "\n\n---\n" and the summary when it is
// included, cut to its first 1800 characters.
QString mail_text(const QString& message, bool with_tech, const QString& tech);
// "mailto:" the support address with the subject "Host feedback (<topic>)" and `body`, both
// percent-encoded as UTF-8 (letters, digits, "_.-~/" stay), so nothing in them can add a field.
QUrl mail_link(const QString& topic, const QString& body);
// The note after a failed send, with `why` shown as plain text inside the rich text.
QString failure_note(const QString& why);

namespace detail {

// Carries the send worker's outcome to the GUI thread. Made without a parent, shared by the form
// and its worker and deleted (on the GUI thread) when both have let go.
class Bridge : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done(bool ok, const QString& why);
};

}  // namespace detail

class FeedbackDialog : public QDialog {
    Q_OBJECT
public:
    // `topic`: made current when it is one of TOPICS, else "General". `client` null: the
    // program's shared service client, obtained on the worker thread.
    explicit FeedbackDialog(config::Settings& settings, QWidget* parent = nullptr,
                            const QString& topic = QStringLiteral("General"),
                            std::shared_ptr<const net::ServiceClient> client = nullptr);

    void send_form();
    void sent(bool ok, const QString& why);
private:
    void _mail();

public:
    // The summary as shown under the check box; empty while the box is cleared.
    QString shown_tech() const;

    config::Settings& settings;
    QLabel* intro = nullptr;
    // Holds everything above the buttons; scrolls when the screen is shorter than the form.
    QScrollArea* scroll = nullptr;
    QComboBox* kind = nullptr;
    QComboBox* topic = nullptr;
    QPlainTextEdit* msg = nullptr;
    QLineEdit* email = nullptr;
    QCheckBox* tech = nullptr;
    // The summary that goes with the message, read-only, shown while `tech` is ticked.
    QPlainTextEdit* tech_view = nullptr;
    QLabel* note = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* send = nullptr;
    std::shared_ptr<detail::Bridge> bridge;
    bool _mail_hooked = false;

private:
    static constexpr int MIN_WIDTH = 520;
    static constexpr int SCREEN_MARGIN = 60;  // room left around the form on its screen
    void _fit(QWidget* parent);
    void _show_tech(bool on);
    std::shared_ptr<const net::ServiceClient> _client;
};

}  // namespace velmora::ui::feedback
