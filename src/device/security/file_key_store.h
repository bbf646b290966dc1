#pragma once

#include "device/security/key_store.h"

#include <QString>

#include <mutex>

class Random;

/// One DER file per key in a folder that only the user can enter. Nothing but these permissions protects the
/// keys. Any thread.
class FileKeyStore : public KeyStore {
public:
    FileKeyStore(QString directory, Random& random);

    /// The store in the folder "keys" of the data root.
    static KeyStore& instance();

    std::shared_ptr<EccKey> create(const std::string& name, const std::string& curve) override;
    std::shared_ptr<GeneralKey> open(const std::string& name) override;
    void remove(const std::string& name) override;

private:
    QString pathOf(const std::string& name) const;

    const QString m_directory;
    Random& m_random;
    std::mutex m_createMutex; ///< keeps two threads from both finding a name free
};
