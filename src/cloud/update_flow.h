#pragma once

#include <QObject>

class QDir;
class QJsonObject;

/// Leads from the question for a newer version, through the update dialog, to the start of the package's
/// updater. GUI thread; a check runs nested event loops.
class UpdateFlow : public QObject {
    Q_OBJECT

public:
    explicit UpdateFlow(QObject* parent = nullptr);

    /// Does nothing while another check runs. A silent one shows nothing unless there is an update.
    void checkVersionUpdate(bool silent);

signals:
    /// Why a check that is not silent has nothing to offer.
    void tipRequested(const QString& text);
    /// The verified updater runs, and waits for this process to end.
    void updaterStarted();

private:
    struct Offer;
    struct Answer;

    static Answer askServer(const QString& language);
    /// An offer only of a newer version, with a package to download.
    static Answer readOffer(const QJsonObject& data);
    bool offerUpdate(const Offer& offer, const QString& language);
    bool installUpdate(const QDir& folder, const QString& language, const QString& version);

    bool m_updateInProgress = false;
    bool m_exiting = false;
};
