#pragma once
// Audio bytes held in memory, handed to TagLib under a file name (whose extension lets TagLib
// tell the format before it looks at the content).

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

#include <taglib/tbytevector.h>
#include <taglib/tbytevectorstream.h>

namespace velmora::library {

class NamedByteVectorStream : public TagLib::ByteVectorStream {
public:
    NamedByteVectorStream(const QString& name, const QByteArray& data)
        : TagLib::ByteVectorStream(TagLib::ByteVector(data.constData(), static_cast<unsigned int>(data.size()))),
#ifdef Q_OS_WIN
          _name(name.toStdWString())
#else
          _name(QFile::encodeName(name).toStdString())
#endif
    {
    }
    TagLib::FileName name() const override { return TagLib::FileName(_name.c_str()); }

private:
#ifdef Q_OS_WIN
    std::wstring _name;
#else
    std::string _name;
#endif
};

}  // namespace velmora::library
