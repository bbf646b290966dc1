/*
 * Runs tarnix-cloud as a child process on a temporary folder and talks to it through files there:
 * packages and faults are written, recorded requests and the last feedback are read back. The
 * constructor adds the settings that lead the product to this process, so it has to come before
 * any code that reads the API address.
 */
#include "cloud_stand_in.h"

#include "core/product_settings.h"
#include "support/files.h"
#include "support/locations.h"
#include "support/wait.h"

#include <QJsonDocument>
#include <QUrl>

CloudStandIn::CloudStandIn()
    : m_folder(makeTempFolder())
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(programPath("tarnix-cloud"), {m_folder});
    if (!m_process.waitForReadyRead(static_cast<int>(kPatience.count())))
        throw std::runtime_error("tarnix-cloud did not start");
    const QString settings = ProductSettings::filePath();
    // What the process has printed so far is appended, so the settings already in the file stay.
    writeFile(settings, readFile(settings) + m_process.readAll());
}

CloudStandIn::~CloudStandIn()
{
    m_process.kill();
    m_process.waitForFinished();
}

QUrl CloudStandIn::packageUrl() const
{
    // The leading slash replaces the whole path of the API address and keeps its scheme, host and
    // port.
    return QUrl(ProductSettings::require("cloud/apiUrl")).resolved(QUrl("/package.zip"));
}

void CloudStandIn::offer(const QByteArray& package) const
{
    writeFile(path("package.zip"), package);
}

void CloudStandIn::spoil(const QString& step, const QByteArray& fault) const
{
    writeFile(path("faults/" + step), fault);
}

QStringList CloudStandIn::requests(const QString& step) const
{
    QStringList queries;
    for (const QString& line : QString(readFile(path("requests"))).split('\n')) {
        if (line.section(' ', 0, 0) == step)
            queries.append(line.section(' ', 1));
    }
    return queries;
}

QJsonObject CloudStandIn::lastFeedback() const
{
    return QJsonDocument::fromJson(readFile(path("feedback.json"))).object();
}
