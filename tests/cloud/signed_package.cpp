/*
 * Builds update packages in memory: `signPackage` hashes the files and signs the list of digests,
 * and `zipPackage` turns the result into archive bytes. The private scalars come from a JSON file
 * of vectors and reach `openssl` as a DER key in a temporary folder. Signing has to come before
 * zipping, since it adds two entries to the map.
 */
#include "signed_package.h"

#include "support/files.h"
#include "support/locations.h"
#include "support/run.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonDocument>

#include <quazip.h>
#include <quazipfile.h>

#include <sys/stat.h>

namespace {

QByteArray scalarOf(const QString& section, const QString& name)
{
    const QJsonObject vectors = vectorFile("cloud.json");
    return QByteArray::fromHex(vectors[section][name].toString().toLatin1());
}

} // namespace

QByteArray updateScalar()
{
    return scalarOf("update", "private_scalar");
}

QByteArray feedbackScalar()
{
    return scalarOf("feedback", "server_private_scalar");
}

QByteArray privateKeyDer(const QByteArray& scalar)
{
    // Both outer pieces are constant and DER carries lengths, so only a scalar of the length they
    // were written for gives a valid key.
    return QByteArray::fromHex("30310201010420") + scalar + QByteArray::fromHex("a00a06082a8648ce3d030107");
}

PackageFiles signPackage(PackageFiles files, const QByteArray& scalar)
{
    QJsonObject digests;
    for (const QString& name : files.keys())
        digests[name] = QString(QCryptographicHash::hash(files[name], QCryptographicHash::Sha256).toHex());
    const QByteArray list = QJsonDocument(digests).toJson();

    const QString key = makeTempFolder() + "/key.der";
    writeFile(key, privateKeyDer(scalar));
    const RunResult signature = run("openssl", {"dgst", "-sha256", "-keyform", "DER", "-sign", key}, list);
    if (!signature.succeeded())
        throw std::runtime_error(signature.errors.toStdString());

    // Added after the hashing, so the list names neither itself nor the signature.
    files["file_list.json"] = list;
    files["signature.bin"] = signature.output;
    return files;
}

QByteArray zipPackage(const PackageFiles& files, const QStringList& links)
{
    QBuffer buffer;
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    zip.open(QuaZip::mdCreate);
    for (const QString& name : files.keys()) {
        QuaZipNewInfo info(name);
        // ZIP keeps the Unix mode in the upper 16 bits; it is what tells a link from a file.
        info.externalAttr = quint32((links.contains(name) ? S_IFLNK : S_IFREG) | 0755) << 16;
        QuaZipFile entry(&zip);
        entry.open(QIODevice::WriteOnly, info);
        entry.write(files[name]);
    }
    zip.close();
    return buffer.data();
}

QByteArray recordingUpdater(const QString& recordPath)
{
    // Renamed into place, so whoever waits for the record never reads half of it.
    return QString("#!/bin/sh\nprintf '%s\\n' \"$@\" >%1.new && mv %1.new %1\n").arg(recordPath).toUtf8();
}
