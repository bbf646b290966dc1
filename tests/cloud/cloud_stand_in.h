#pragma once

#include <QJsonObject>
#include <QProcess>

/// A running `tarnix-cloud`, which product.ini leads to. tools/cloud/README.md names its steps and faults.
class CloudStandIn {
public:
    CloudStandIn();
    ~CloudStandIn();

    QString path(const QString& name) const { return m_folder + '/' + name; }
    QUrl packageUrl() const;

    void offer(const QByteArray& package) const;
    /// An empty fault mends the step.
    void spoil(const QString& step, const QByteArray& fault) const;

    /// The queries of that step's requests.
    QStringList requests(const QString& step) const;
    QJsonObject lastFeedback() const;

private:
    QString m_folder;
    QProcess m_process;
};
