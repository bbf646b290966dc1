#pragma once

#include <QString>

#include <mutex>

namespace platform {

enum class ModuleState {
    Usable,
    Missing,        ///< absent, or it could not be loaded
    OfAnotherBuild, ///< installed while this program ran: it is not loaded, as its interface may differ
};

/// One of the program's own libraries, which lies beside the executable and is loaded only when a feature
/// that few sessions use first needs it. It is used only when it comes from the program's own build, and
/// then stays loaded until the program ends. Any thread.
class ProgramModule {
public:
    explicit ProgramModule(QString name);
    ~ProgramModule();

    /// Loads the module on the first call, with the reason logged once where it cannot be used.
    ModuleState state() const;

    /// The function of that name; null if it or the module cannot be used, with the reason logged once.
    template <typename Function>
    Function* function(const char* symbol) const
    {
        return reinterpret_cast<Function*>(resolve(symbol));
    }

private:
    void load() const;
    QFunctionPointer resolve(const char* symbol) const;

    const QString m_name;
    mutable std::once_flag m_loaded;
    mutable ModuleState m_state = ModuleState::Missing; // set once, under m_loaded
    mutable void* m_handle = nullptr;                   // set once, under m_loaded; null unless usable
};

} // namespace platform
