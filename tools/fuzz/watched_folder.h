#pragma once

#include <QTemporaryDir>

/// A folder for one input to write to. Its destructor checks that nothing around it has changed.
class WatchedFolder {
public:
    WatchedFolder();
    ~WatchedFolder();

    QString path() const { return m_surroundings.filePath("outside/inside"); }
    /// Puts a link to the folder above into the folder, as bait.
    void addLinkOut(const QString& name) const;
    /// The relative paths of everything in the folder, sorted. Links are not followed.
    QStringList entries() const;

private:
    QString neighbour() const { return m_surroundings.filePath("outside/secret"); }

    QTemporaryDir m_surroundings;
};
