#pragma once
// An OpenPGP key pair made by a test, with the system's gpg in a folder of its own (GNUPGHOME):
// the public keyring that root's check reads, and detached signatures made with the secret key.
// The key's agent is stopped when the object goes.

#include <QString>

namespace velmora::test {

class SigningKey {
public:
    // A fresh key pair for `name` ("Test Maker <maker@velmora.example>"); ok() false when gpg
    // could not make it (its words on stderr).
    explicit SigningKey(const QString& name);
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    bool ok() const { return !_keyring.isEmpty(); }
    // The public key alone, as a binary keyring file (mode 0644).
    const QString& keyring() const { return _keyring; }
    // Writes the armored detached signature of `file` to `out`; `out`, or empty when gpg failed.
    QString sign(const QString& file, const QString& out) const;

private:
    QString _home, _keyring;
};

}  // namespace velmora::test
