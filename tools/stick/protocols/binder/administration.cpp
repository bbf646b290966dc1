#include "endpoint.h"
#include "stick.h"

namespace binder {
namespace {

/// The services "power" and "management".
class Administration {
public:
    explicit Administration(Stick& stick)
        : m_stick(stick)
    {
        Endpoint& endpoint = stick.protocol<Endpoint>();
        endpoint.addService("power",
                            {{1, restartInto(Stick::Mode::Storage)}, {2, restartInto(Stick::Mode::Off)}});
        endpoint.addService("management",
                            {
                                {1, text("brand", "Tarnix")},
                                {2, text("model", "simulated")},
                                {3, text("displayModel", "Simulated stick")},
                                {4, {{}, [](const QCborArray&) { return unit(); }}}, // unbind: only recorded
                                {5, text("memorySize", "8GB")},
                                {6, text("storageSize", "128GB")},
                                {7, text("osVersion", "2.0.0")},
                            });
    }

private:
    Function restartInto(Stick::Mode mode)
    {
        return {{}, [this, mode](const QCborArray&) {
                    m_stick.restartInto(mode);
                    return unit();
                }};
    }

    Function text(const QString& setting, const QString& usualValue)
    {
        m_stick.setDefault(setting, usualValue);
        return {{}, [this, setting](const QCborArray&) {
                    return typed(m_stick.setting(setting).toVariant().toString());
                }};
    }

    Stick& m_stick;
};

const RegisterProtocol<Administration> registration;

} // namespace
} // namespace binder
