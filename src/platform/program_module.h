#pragma once

#include <QString>

#include <mutex>

namespace platform {

enum class ModuleState {
    Usable,
    Missing,        ///< absent, or it could not be loaded
    OfAnotherBuild, ///< its file changed while this program ran: another build was installed since it started
    Damaged,        ///< not a module of this build, though its file is as it was when this program started
};

/// One of the program's own libraries, which lies beside the executable and is loaded only when a feature
/// that few sessions use first needs it. It is used only when it comes from the program's own build, and
/// then stays loaded until the program ends. Any thread.
///
/// The file is read once, into a private copy that nobody can change, and it is that copy which is checked
/// and then loaded: whatever becomes of the file afterwards, by a rename or by writing it over in place,
/// never reaches the program.
class ProgramModule {
public:
    explicit ProgramModule(QString name);
    /// From another folder than the executable's.
    ProgramModule(QString name, QString folder);
    ~ProgramModule();

    /// The file of the module of that name, which a message names where the module cannot be used.
    static QString fileName(const QString& name);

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
    ModuleState loadCopy(int file, const QString& path) const;
    QFunctionPointer resolve(const char* symbol) const;

    const QString m_name;
    const QString m_folder;
    mutable std::once_flag m_loaded;
    mutable ModuleState m_state = ModuleState::Missing; // set once, under m_loaded
    mutable void* m_handle = nullptr;                   // set once, under m_loaded; null unless usable
};

} // namespace platform
