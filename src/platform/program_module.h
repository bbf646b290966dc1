#pragma once

#include <QString>

namespace platform {

/// One of the program's own libraries, which lies beside the executable and is loaded only when a feature
/// that few sessions use first needs it. It stays loaded until the program ends. Any thread.
class ProgramModule {
public:
    explicit ProgramModule(QString name)
        : m_name(std::move(name))
    {
    }

    /// The function of that name, loading the module on the first call; null if either is missing,
    /// with the reason logged once.
    template <typename Function>
    Function* function(const char* symbol) const
    {
        return reinterpret_cast<Function*>(resolve(symbol));
    }

private:
    QFunctionPointer resolve(const char* symbol) const;

    const QString m_name;
};

} // namespace platform
