/*
 * Keeps a path as a list of checked names, the empty list being the root. Names enter through
 * `parse` or `operator/`, both of which refuse unusable ones by throwing, so going up is simply
 * dropping the last name.
 */
#include "platform/confined_path.h"

#include <system_error>

namespace platform {
namespace {

[[noreturn]] void refuse(const char* reason)
{
    throw std::system_error(std::make_error_code(std::errc::invalid_argument), reason);
}

} // namespace

ConfinedPath ConfinedPath::parse(const QString& text)
{
    if (!text.startsWith('/'))
        refuse("the path does not begin with a slash");

    ConfinedPath path;
    // Extra slashes vanish: "//a/b/" gives "a" and "b", and "/" gives the root.
    path.m_names = text.split('/', Qt::SkipEmptyParts);
    if (!std::ranges::all_of(path.m_names, isValidName))
        refuse("the path holds an unusable name");
    return path;
}

bool ConfinedPath::isValidName(const QString& name)
{
    // A null character would end the name early once it is passed to the system.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains('/')
           && !name.contains(QChar::Null);
}

ConfinedPath ConfinedPath::operator/(const QString& name) const
{
    if (!isValidName(name))
        refuse("unusable name");

    ConfinedPath child = *this;
    child.m_names.append(name);
    return child;
}

QString ConfinedPath::name() const
{
    requireBelowRoot();
    return m_names.last();
}

ConfinedPath ConfinedPath::parent() const
{
    requireBelowRoot();
    ConfinedPath above = *this;
    above.m_names.removeLast();
    return above;
}

// Keeps `name` and `parent` from taking the last element of an empty list.
void ConfinedPath::requireBelowRoot() const
{
    if (isRoot())
        refuse("the folder itself cannot be changed");
}

} // namespace platform
