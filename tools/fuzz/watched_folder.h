#pragma once

#include <QMap>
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

/// The home and temporary folders as they were before an input, but for the settings file, which the input
/// may change. Made before the input's own folders, so that its destructor, which checks that everything else
/// is as it was, runs once they are gone.
class WatchedSurroundings {
public:
    WatchedSurroundings();
    ~WatchedSurroundings();

private:
    /// The digest of each file, and nothing for a folder or a link, by path.
    static QMap<QString, QByteArray> take();

    const QMap<QString, QByteArray> m_before;
};
