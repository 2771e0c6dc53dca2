#pragma once
// The zipped songs this process is unpacking or has queued for unpacking, by zip path: whoever
// prunes the extraction cache leaves their folders alone. Safe on any thread.

#include <QString>
#include <QStringList>

namespace velmora::zip {

// Holds a claim on one zip for its lifetime; claims on the same path add up.
class UnpackClaim {
public:
    explicit UnpackClaim(const QString& zip_path);
    ~UnpackClaim();
    UnpackClaim(const UnpackClaim&) = delete;
    UnpackClaim& operator=(const UnpackClaim&) = delete;

private:
    QString _path;
};

// Every zip path with at least one claim, in no set order.
QStringList claimed_zips();

}  // namespace velmora::zip
