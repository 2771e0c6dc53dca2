#pragma once
// The account's song-credit count and its fetch off the UI thread.

#include "velmora/base/json.h"

#include <QObject>
#include <QString>

#include <optional>

namespace velmora::song_maker {

// The count in an account record (CREDIT_KEYS first, then the nested "account", "user",
// "billing" and "wallet" records); true/false count as 1/0. Never fails.
std::optional<double> credits_of(const json::Json& me);

// Made on the UI thread with its window as parent. start() asks the account on a detached
// "StudioCredits" thread; `got` follows once per start on the UI thread, unless the object is
// gone by then.
class CreditsFetch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void start(const QString& key, const QString& base = QString());

Q_SIGNALS:
    void got(std::optional<double> count);
};

}  // namespace velmora::song_maker
