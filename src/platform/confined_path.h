#pragma once

#include <QStringList>

namespace platform {

/// A path below some folder that cannot name anything above it: a list of names, each of them one
/// real component. Whatever would break that throws std::system_error.
class ConfinedPath {
public:
    /// The folder itself.
    ConfinedPath() = default;
    /// From the form "/photos/a.jpg", where "/" is the folder itself.
    static ConfinedPath parse(const QString& text);
    static bool isValidName(const QString& name);

    ConfinedPath operator/(const QString& name) const;

    bool isRoot() const { return m_names.isEmpty(); }
    const QStringList& names() const { return m_names; }
    /// The root has neither a name nor a parent.
    QString name() const;
    ConfinedPath parent() const;
    QString toString() const { return '/' + m_names.join('/'); }

private:
    void requireBelowRoot() const;

    QStringList m_names;
};

} // namespace platform
